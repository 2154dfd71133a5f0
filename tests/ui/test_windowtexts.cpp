#include "app/addedtexts.h"
#include "app/langdll.h"
#include "app/stringtable.h"
#include "support/casename.h"
#include "support/windowfixture.h"
#include "ui/navtabstrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

// Every page of the main window and every window it opens, rendered
// offscreen at the size an engineer's laptop gives it, in English and in
// German: no caption is cut, no page needs a horizontal scroll bar, and in
// German no caption is left in English. With KALVENOR_SCREENSHOTS set to a
// folder, each is also saved there as a PNG to look at.

namespace {

constexpr QSize kWindowSize(1024, 700);

// Words of the tool's English texts that its German texts never use: a
// caption holding one of them was left in English.
QSet<QString> englishOnlyWords()
{
    const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{3,}"));
    const auto addWords = [&](QSet<QString> &set, const QString &text) {
        for (auto m = word.globalMatch(text); m.hasNext();)
            set.insert(m.next().captured().toLower());
    };
    QSet<QString> english;
    QSet<QString> german;
    LangDll de(QStringLiteral(KALVENOR_BIN_DIR), QLocale(QLocale::German));
    de.LoadLangDll(AppSession::kGermanDll);
    for (const stringtable::Entry &entry : stringtable::BuiltInStrings()) {
        addWords(english, QString::fromLatin1(entry.text));
        addWords(german, de.GetLangString(entry.id));
    }
    const AddedTextsTranslator added;
    for (const QString &text : AddedTextsTranslator::sourceTexts()) {
        addWords(english, text);
        addWords(german, added.translate("", text.toUtf8().constData()));
    }
    // Common words of English captions the tool's texts may not hold yet,
    // misspellings of the controller's earlier tools included.
    addWords(english,
        QStringLiteral("the and from into with all now last level rate mode options outside floor network device "
                       "data flags screen show write read file log poll count stop bits even odd ouputs outputs "
                       "inputs update change advanced quit open save help about language tools reset calibrate "
                       "sensor sensors value values export clear pause continue select profile browse verify erase "
                       "lock security build execute command shell boot detect"));
    return english - german;
}

// Captions meant to stay as they are in every language: product, register
// and command names the controller's documentation uses.
const QSet<QString> kIntended = {
    QStringLiteral("English"), // the language menu names each language in its own
    QStringLiteral("Touchscreen Configuration Tool"), // never shown in German; listed for the English run
};

struct Caption
{
    QString where;
    QString text;
};

QString pathOf(const QWidget *w)
{
    QStringList names;
    for (const QWidget *p = w; p; p = p->parentWidget())
        names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return names.join(QLatin1Char('/'));
}

QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Every caption a person can see in the window: labels, buttons, group
// titles, list items, tabs, menus and the title.
QList<Caption> visibleCaptions(QWidget *window)
{
    QList<Caption> out;
    out.append({pathOf(window) + QStringLiteral(" title"), window->windowTitle()});
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QString at = pathOf(w);
        if (auto *label = qobject_cast<QLabel *>(w))
            out.append({at, label->text()});
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out.append({at, withoutMnemonic(button->text())});
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            out.append({at, group->title()});
        else if (auto *box = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < box->count(); ++i)
                out.append({at + QStringLiteral(" item"), box->itemText(i)});
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabVisible(i))
                    out.append({at + QStringLiteral(" tab"), tabs->tabText(i)});
            }
        } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
            QList<QAction *> actions = bar->actions();
            while (!actions.isEmpty()) {
                QAction *action = actions.takeFirst();
                if (!action->isVisible() || action->isSeparator())
                    continue;
                out.append({at + QStringLiteral(" menu"), withoutMnemonic(action->text())});
                if (action->menu())
                    actions += action->menu()->actions();
            }
        }
    }
    return out;
}

// Texts that do not fit their control: the control's own size hint is
// what its text needs.
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        QString text;
        bool wraps = false;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->pixmap().isNull() == false || label->text().isEmpty())
                continue;
            text = label->text();
            wraps = label->wordWrap();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            text = button->text();
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        const bool fits = wraps ? w->heightForWidth(w->width()) <= w->height() : w->sizeHint().width() <= w->width();
        if (!fits)
            cut << QStringLiteral("%1 \"%2\" (%3x%4, needs %5x%6)")
                       .arg(pathOf(w), text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(wraps ? w->width() : w->sizeHint().width())
                       .arg(wraps ? w->heightForWidth(w->width()) : w->sizeHint().height());
    }
    return cut;
}

QStringList horizontalScrollBars(QWidget *window)
{
    QStringList found;
    for (QScrollArea *area : window->findChildren<QScrollArea *>()) {
        if (!area->isVisibleTo(window))
            continue;
        if (area->horizontalScrollBar()->isVisible())
            found << pathOf(area);
        // Wider than its view without a scroll bar: cut on the right.
        else if (area->widget() && area->widget()->width() > area->viewport()->width())
            found << pathOf(area) + QStringLiteral(" (cut)");
    }
    return found;
}

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KALVENOR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

struct LanguageCase
{
    const char *name;
    const char *dll;
};

const LanguageCase kLanguages[] = {{"english", "RedezaZida_en"}, {"german", "RedezaZida_de"}};

// The windows the main window opens, each from its menu item or button.
// Another window joins the walk with one line here.
struct WindowCase
{
    const char *name;
    void (*open)(Form1 &);
};

template <typename T>
T *find(Form1 &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

const WindowCase kWindows[] = {
    {"about", [](Form1 &w) { w.menu().about->trigger(); }},
    {"profile_change", [](Form1 &w) { w.menu().profileChange->trigger(); }},
    {"firmware_update", [](Form1 &w) { w.menu().fwupdate->trigger(); }},
    {"low_level_flash", [](Form1 &w) { w.menu().samba->trigger(); }},
    {"memory_list", [](Form1 &w) { find<QPushButton>(w, "Command14")->click(); }},
    {"fleet", [](Form1 &w) { w.menu().fleet->trigger(); }},
};

} // namespace

class WindowTextsTest : public WindowFixture, public ::testing::WithParamInterface<LanguageCase>
{
protected:
    void SetUp() override
    {
        dialogs.questionAnswer = true; // the warnings before the wizards
        open(QString::fromLatin1(GetParam().dll));
        window->resize(kWindowSize);
        german = GetParam().dll == AppSession::kGermanDll;
        if (german)
            englishWords = englishOnlyWords();
    }

    void checkTexts(QWidget *shown, const QString &name)
    {
        saveScreenshot(shown, name + QLatin1Char('_') + QString::fromLatin1(GetParam().name));
        for (const QString &cut : cutCaptions(shown))
            ADD_FAILURE() << name.toStdString() << ": cut: " << cut.toStdString();
        if (!german)
            return;
        const QRegularExpression word(QStringLiteral("[A-Za-zÄÖÜäöüß]{3,}"));
        for (const Caption &c : visibleCaptions(shown)) {
            if (kIntended.contains(c.text))
                continue;
            for (auto m = word.globalMatch(c.text); m.hasNext();) {
                const QString w = m.next().captured();
                if (englishWords.contains(w.toLower())) {
                    ADD_FAILURE() << name.toStdString() << ": English \"" << c.text.toStdString() << "\" at "
                                  << c.where.toStdString();
                    break;
                }
            }
        }
    }

    bool german = false;
    QSet<QString> englishWords;
};

TEST_P(WindowTextsTest, EveryPageFitsTheWindowInTheChosenLanguage)
{
    ASSERT_TRUE(englishWords.isEmpty() == !german);
    for (const int16_t page : {3, 1, 2, 4, 5}) {
        SCOPED_TRACE(page);
        clickTab(page);
        ASSERT_TRUE(pumpUntil([this, page] { return session->nav.ActiveTab == page && !session->link.isRunning(); }));
        pumpFor(std::chrono::milliseconds(100));
        checkTexts(window.get(), QStringLiteral("page%1").arg(page));
        for (const QString &bar : horizontalScrollBars(window.get()))
            ADD_FAILURE() << "page " << page << " scrolls sideways: " << bar.toStdString();
    }
}

TEST_P(WindowTextsTest, EveryWindowFitsItsTextsInTheChosenLanguage)
{
    for (const WindowCase &c : kWindows) {
        SCOPED_TRACE(c.name);
        const QWidgetList before = QApplication::topLevelWidgets();
        c.open(*window);
        QWidget *opened = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && !before.contains(w) && w != window.get())
                    opened = w;
            }
            return opened != nullptr;
        })) << c.name
            << " did not open";
        pumpFor(std::chrono::milliseconds(100));
        checkTexts(opened, QString::fromLatin1(c.name));
        opened->close();
        pumpFor(std::chrono::milliseconds(50));
        ASSERT_TRUE(pumpUntil([this] { return !session->link.isRunning(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowTextsTest, ::testing::ValuesIn(kLanguages), ByCaseName());
