/*
 * Puts Qt's file and message dialogs behind the Dialogs interface and turns the tool's
 * "description|patterns" filters into Qt's form. The open and save dialogs start in m_lastFolder,
 * which remember() updates from each non-empty chosen path, so each file dialog of this class
 * opens where the last one ended. Message texts pass through messageBoxText so that bare carriage
 * returns break lines. The base registerTable falls back to a message or a question, while the
 * widget version builds its own dialog around a register table.
 */
#include "ui/dialogs.h"

#include "ui/registertableview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Splits at the first bar and turns semicolons into spaces, so "Report|*.json;*.csv" becomes
// "Report (*.json *.csv)"; a filter with no bar goes to Qt unchanged.
QString qtFilterFromToolFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QChar('|'));
    if (bar < 0)
        return filter;
    const QString description = filter.left(bar);
    const QString patterns = filter.mid(bar + 1).replace(QChar(';'), QChar(' '));
    return description + QStringLiteral(" (") + patterns + QChar(')');
}

QString WidgetDialogs::openFileName(QWidget *parent, const QString &filter)
{
    const QString chosen
        = QFileDialog::getOpenFileName(parent, QString(), m_lastFolder, qtFilterFromToolFilter(filter));
    remember(chosen);
    return chosen;
}

// Keeps only the folder, and only of a non-empty path, so a cancelled dialog leaves the start
// folder as it was.
void WidgetDialogs::remember(const QString &chosen)
{
    if (!chosen.isEmpty())
        m_lastFolder = QFileInfo(chosen).absolutePath();
}

// Takes the first pattern after the bar; with no bar, indexOf gives -1 and mid(0) reads the whole
// filter. "Report|*.json;*.csv" yields "json", while "*.*" or "*" yield an empty suffix.
QString defaultSuffixOfToolFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QChar('|'));
    const QString pattern = filter.mid(bar + 1).section(QChar(';'), 0, 0).trimmed();
    if (!pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString suffix = pattern.mid(2);
    if (suffix.isEmpty() || suffix.contains(QChar('*')) || suffix.contains(QChar('?')))
        return QString();
    return suffix;
}

QString WidgetDialogs::saveFileName(QWidget *parent, const QString &filter)
{
    return saveFileNameSuggesting(parent, filter, QString());
}

QString WidgetDialogs::saveFileNameSuggesting(QWidget *parent, const QString &filter, const QString &name)
{
    QFileDialog dialog(parent, QString(), m_lastFolder, qtFilterFromToolFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffixOfToolFilter(filter));
    // With no remembered folder, the bare name is given and the dialog puts it in its own start
    // folder.
    if (!name.isEmpty())
        dialog.selectFile(m_lastFolder.isEmpty() ? name : QDir(m_lastFolder).filePath(name));
    // A cancel and an accept with no file selected both come back as an empty string, which the
    // interface treats as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    remember(chosen);
    return chosen;
}

QString messageBoxText(const QString &text)
{
    // Pairs are replaced first so that "\r\n" becomes one line break, not two; "a\r\nb\rc" ends as
    // "a\nb\nc".
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
}

void WidgetDialogs::message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Ok, parent);
    box.exec();
}

bool WidgetDialogs::question(
    QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, bool defaultYes)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDialogs::confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, messageBoxText(text), QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

bool Dialogs::registerTable(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
    const RegisterTableContent &, const QString &question)
{
    // The table is dropped here. With no question the result is a plain message and true;
    // otherwise the question follows a blank line, with No as the default.
    if (question.isEmpty()) {
        message(parent, icon, title, text);
        return true;
    }
    return this->question(parent, icon, title, text + QStringLiteral("\n\n") + question, false);
}

// The icon is not used. Each child widget is parented to the stack dialog and goes with it.
bool WidgetDialogs::registerTable(QWidget *parent, QMessageBox::Icon, const QString &title, const QString &text,
    const RegisterTableContent &table, const QString &question)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.resize(900, 500);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(messageBoxText(text), &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *view = new RegisterTableView(&dialog);
    view->setContent(table.headers, table.rows);
    layout->addWidget(view);
    if (!question.isEmpty())
        layout->addWidget(new QLabel(question, &dialog));
    // Close carries the reject role, so without a question the dialog ends through rejected; the
    // result is then ignored and true is returned.
    auto *buttons = new QDialogButtonBox(
        question.isEmpty() ? QDialogButtonBox::Close : QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    if (!question.isEmpty()) {
        buttons->button(QDialogButtonBox::No)->setDefault(true);
        // Only with a question is accepted wired to accept, so Yes gives Accepted, while No,
        // Escape or the title bar's close button give Rejected.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    }
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const int result = dialog.exec();
    return question.isEmpty() || result == QDialog::Accepted;
}
