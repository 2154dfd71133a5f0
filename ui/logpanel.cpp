/*
 * Shows the serial-line traffic from a MessageLog and runs its two file check boxes. Ticking a box
 * asks for a file and opens the traffic log or the data log. Unticking a box closes the log file.
 * Each time the log text changes it is shown again in full, scrolled to the end. File errors
 * reported by the log, and failures to open a file, appear as a warning box titled with m_title.
 */
#include "ui/logpanel.h"

#include "link/messagelog.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

LogPanel::LogPanel(MessageLog &log, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_text(new QPlainTextEdit(this))
    , m_logComs(new QCheckBox(QStringLiteral("LogComs"), this))
    , m_dataLog(new QCheckBox(QStringLiteral("Log to file"), this))
{
    m_text->setObjectName(QStringLiteral("MsgLog"));
    m_logComs->setObjectName(QStringLiteral("CheckLogComs"));
    m_dataLog->setObjectName(QStringLiteral("CheckLog"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFont(QStringLiteral("monospace")));
    m_dataLog->hide();

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_logComs);
    boxes->addWidget(m_dataLog);
    boxes->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addLayout(boxes);

    connect(&m_log, &MessageLog::textChanged, this, &LogPanel::showText);
    connect(&m_log, &MessageLog::fileError, this, &LogPanel::report);
    connect(m_logComs, &QCheckBox::toggled, this, &LogPanel::onLogComsToggled);
    connect(m_dataLog, &QCheckBox::toggled, this, &LogPanel::onDataLogToggled);
    showText(m_log.text());
}

void LogPanel::setDataLogVisible(bool visible)
{
    m_dataLog->setVisible(visible);
}

void LogPanel::showText(const QString &text)
{
    QString shown = text;
    // Line ends are normalised to \n and one trailing newline is dropped, so the view does not end
    // with an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(QChar('\n')))
        shown.chop(1);
    m_text->setPlainText(shown);
    // The newest line stays in sight.
    m_text->moveCursor(QTextCursor::End);
    // Moving the cursor alone does not always scroll to the bottom, so the scroll bar is also set
    // to its maximum.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void LogPanel::onLogComsToggled(bool ticked)
{
    if (!ticked) {
        // Both boxes close the same log file through closeLogFile().
        m_log.setLogComs(false);
        m_log.closeLogFile();
        return;
    }
    // Traffic logging is turned on whenever openChosenFile returns true, which includes the case
    // where the user cancelled the file dialog.
    if (openChosenFile(m_logComs, false))
        m_log.setLogComs(true);
}

void LogPanel::onDataLogToggled(bool ticked)
{
    if (!ticked) {
        m_log.closeLogFile();
        return;
    }
    openChosenFile(m_dataLog, true);
}

bool LogPanel::openChosenFile(QCheckBox *box, bool dataLog)
{
    // Cancelling opens nothing; the box stays ticked and lines reach only
    // the screen.
    const QString path = m_dialogs.saveFileName(window(), kLogFilter);
    if (path.isEmpty())
        return true;
    const QString error = dataLog ? m_log.openDataLog(path) : m_log.openTrafficLog(path);
    if (error.isEmpty())
        return true;
    // The box is unticked without sending signals, so the toggle handler does not run again and
    // close the log.
    untick(box);
    report(error);
    return false;
}

void LogPanel::untick(QCheckBox *box)
{
    const QSignalBlocker block(box);
    box->setChecked(false);
}

void LogPanel::report(const QString &message)
{
    m_dialogs.message(window(), QMessageBox::Warning, m_title, message);
}
