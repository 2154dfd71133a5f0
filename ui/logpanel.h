#pragma once

#include <QWidget>

class Dialogs;
class MessageLog;
class QCheckBox;
class QPlainTextEdit;

// MsgLog, the traffic of the serial line, with its two log-file boxes:
// "LogComs" copies every line into a text file; "Log to file" (advanced mode
// only) opens the data log with its column header.
class LogPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kLogFilter = QStringLiteral("txt{*.txt)|*.txt");

    LogPanel(MessageLog &log, Dialogs &dialogs, QWidget *parent = nullptr);

    // Title of the message boxes (the application's title).
    void setMessageTitle(const QString &title) { m_title = title; }
    void setDataLogVisible(bool visible);

private:
    void showText(const QString &text);
    void onLogComsToggled(bool ticked);
    void onDataLogToggled(bool ticked);
    // Asks for a file and opens it; false when that failed (after telling
    // the user why) and the box has been unticked again.
    bool openChosenFile(QCheckBox *box, bool dataLog);
    void untick(QCheckBox *box);
    void report(const QString &message);

    MessageLog &m_log;
    Dialogs &m_dialogs;
    QPlainTextEdit *m_text;
    QCheckBox *m_logComs;
    QCheckBox *m_dataLog;
    QString m_title;
};
