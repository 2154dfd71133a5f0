/*
 * Translates the fixed captions of widgets, menus, combo-box items and window titles into the
 * current language. For each caption it remembers both the English source and the text it last
 * showed. A caption still showing that stored text is translated again from its source. A caption
 * the code has changed since then is treated as the new source. CaptionFollower triggers this on
 * every window as the window is shown, then grows the window if the new texts need more room.
 */
#include "ui/captiontranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QWidget>

namespace {

// Where a caption keeps its English source and what was last shown for it;
// a window's title has its own pair beside the caption of the widget.
struct Store
{
    // The name of the dynamic property that holds the English source text.
    const char *source;
    // The name of the dynamic property that holds the text last shown, used to spot changes made
    // by the code.
    const char *shown;
};
constexpr Store kCaption {"captionSource", "captionShown"};
constexpr Store kTitle {"captionTitleSource", "captionTitleShown"};
// Combo-box items have no dynamic properties, so each item keeps its source and shown texts under
// two item-data roles above Qt::UserRole.
constexpr int kItemSourceRole = Qt::UserRole + 0x4B53;
constexpr int kItemShownRole = Qt::UserRole + 0x4B54;

QString translated(const QString &source)
{
    // An empty caption is returned unchanged and never looked up.
    if (source.isEmpty())
        return source;
    const QByteArray utf8 = source.toUtf8();
    // The lookup uses the "Captions" context, and QCoreApplication::translate returns the source
    // itself when no translator has an entry for it.
    return QCoreApplication::translate("Captions", utf8.constData());
}

// The caption to show for `current`, given what this object last showed:
// a text set by the code since then is the new source.
QString follow(QObject *object, const QString &current, const Store &store = kCaption)
{
    const QVariant shown = object->property(store.shown);
    // Suppose a label was last shown as "X" from the source "Sensors". If it still reads "X",
    // "Sensors" is translated again. If the code has since set it to "42", then "42" becomes the
    // source.
    const QString source
        = shown.isValid() && shown.toString() == current ? object->property(store.source).toString() : current;
    const QString text = translated(source);
    object->setProperty(store.source, source);
    object->setProperty(store.shown, text);
    return text;
}

// This declaration is needed because translateMenu and translateAction call each other for nested
// submenus.
void translateMenu(QMenu *menu);

void translateAction(QAction *action)
{
    // Separators have no caption and are skipped.
    if (action->isSeparator())
        return;
    // A submenu's caption is its title.
    if (QMenu *sub = action->menu()) {
        translateMenu(sub);
        return;
    }
    const QString text = follow(action, action->text());
    if (text != action->text())
        action->setText(text);
}

void translateMenu(QMenu *menu)
{
    const QString title = follow(menu, menu->title());
    if (title != menu->title())
        menu->setTitle(title);
    for (QAction *action : menu->actions())
        translateAction(action);
}

void translateItems(QComboBox *box)
{
    // Editable lists are skipped because their items are read back as data.
    if (box->isEditable())
        return;
    for (int i = 0; i < box->count(); ++i) {
        const QString current = box->itemText(i);
        const QVariant shown = box->itemData(i, kItemShownRole);
        const QString source
            = shown.isValid() && shown.toString() == current ? box->itemData(i, kItemSourceRole).toString() : current;
        const QString text = translated(source);
        box->setItemData(i, source, kItemSourceRole);
        box->setItemData(i, text, kItemShownRole);
        if (text != current)
            box->setItemText(i, text);
    }
}

void translateWidget(QWidget *w)
{
    // The casts are tried in order; QAbstractButton covers push buttons, check boxes and radio
    // buttons alike.
    if (auto *label = qobject_cast<QLabel *>(w)) {
        const QString text = follow(label, label->text());
        if (text != label->text())
            label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QString text = follow(button, button->text());
        if (text != button->text())
            button->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        const QString text = follow(group, group->title());
        if (text != group->title())
            group->setTitle(text);
    } else if (auto *box = qobject_cast<QComboBox *>(w)) {
        translateItems(box);
    } else if (auto *menu = qobject_cast<QMenu *>(w)) {
        translateMenu(menu);
        // A menu translates its own title and actions, so the window-title and action steps below
        // are skipped for it.
        return;
    }
    // Only top-level windows have their title translated, and that title keeps its own source and
    // shown pair apart from the widget's caption.
    if (w->isWindow()) {
        const QString title = follow(w, w->windowTitle(), kTitle);
        if (title != w->windowTitle())
            w->setWindowTitle(title);
    }
    for (QAction *action : w->actions())
        translateAction(action);
}

} // namespace

namespace captions {

void translateTree(QWidget *root)
{
    // A null root does nothing.
    if (!root)
        return;
    translateWidget(root);
    // findChildren searches recursively by default, so every descendant widget is visited, not
    // just the direct children.
    for (QWidget *w : root->findChildren<QWidget *>())
        translateWidget(w);
}

} // namespace captions

bool CaptionFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *w = qobject_cast<QWidget *>(watched);
        // Popup menus are windows too, but they are left out here.
        if (w && w->isWindow() && !qobject_cast<QMenu *>(w)) {
            captions::translateTree(w);
            // A window sized to its English captions grows to fit the longer
            // German ones; one the user sized keeps its size where it fits.
            w->ensurePolished();
            // The layout is activated so that sizeHint reflects the newly translated texts.
            if (w->layout())
                w->layout()->activate();
            const QSize hint = w->sizeHint();
            // Take a hint of 500×300 on a 420×320 window: expandedTo gives 500×320, widening the
            // window while keeping its height.
            if (hint.isValid() && (hint.width() > w->width() || hint.height() > w->height()))
                w->resize(w->size().expandedTo(hint));
        }
    }
    // The event always passes on unchanged; the filter only watches and never consumes it.
    return QObject::eventFilter(watched, event);
}
