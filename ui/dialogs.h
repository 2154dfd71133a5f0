#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Rows of a register table under their column headers.
struct RegisterTableContent
{
    QStringList headers;
    QList<QStringList> rows;
};

// The file and message dialogs the windows use, behind one small interface so
// window tests can answer them without a person.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // filter is in the tool's own "description|pattern" form, for example
    // "Sensor Config files{*.cfg)|*.cfg". An empty result means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &filter) = 0;
    // The same with a file name put in the name field, in the folder the
    // dialog would start in. Without a dialog of its own, the plain one.
    virtual QString saveFileNameSuggesting(QWidget *parent, const QString &filter, const QString &name)
    {
        Q_UNUSED(name);
        return saveFileName(parent, filter);
    }

    virtual void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
    virtual bool question(
        QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, bool defaultYes)
        = 0;
    // A message with OK and Cancel; true for OK. Answered like a question
    // with Yes first unless a dialog set has its own.
    virtual bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
    {
        return question(parent, icon, title, text, true);
    }
    // A read-only table of registers under `text`. With a question (below
    // the table; Yes and No, No the default) the answer; without one true
    // once it is closed. Dialog sets without a table view show the text and
    // the question alone.
    virtual bool registerTable(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        const RegisterTableContent &table, const QString &question);
};

// Qt's own dialogs. Each file dialog starts in the folder of the file last
// chosen in this run (configuration, logo, log files alike).
class WidgetDialogs : public Dialogs
{
public:
    QString openFileName(QWidget *parent, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &filter) override;
    QString saveFileNameSuggesting(QWidget *parent, const QString &filter, const QString &name) override;
    void message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) override;
    bool question(
        QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, bool defaultYes) override;
    bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) override;
    bool registerTable(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        const RegisterTableContent &table, const QString &question) override;

private:
    void remember(const QString &chosen);

    QString m_lastFolder;
};

// Message texts may break lines with a bare carriage return ("\r\r" before
// a question); the message box breaks lines only at a line feed.
QString messageBoxText(const QString &text);

// "Config files{*.cfg)|*.cfg" -> "Config files{*.cfg) (*.cfg)" for Qt's dialog.
QString qtFilterFromToolFilter(const QString &filter);

// "cfg" for "Config files{*.cfg)|*.cfg": the extension a saved file gets when
// the user types a name without one, so the file shows up again in the
// Open dialog's list. Empty when the first pattern has no fixed extension.
QString defaultSuffixOfToolFilter(const QString &filter);
