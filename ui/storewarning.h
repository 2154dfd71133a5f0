#pragma once

#include <QObject>

class AppSession;
class Dialogs;
class QWidget;
class SequenceRecord;
class WriteReport;

// Tells the user when the link stopped a sequence before its store command
// because the controller did not confirm a write (the product configuration
// "Write", the calibration page's writes, the comms frame's "Write", a
// command of the debug tools): which writes, that nothing was stored and
// the controller runs with the unsaved changes until it restarts. Yes sends
// the same sequence again, and the report says how that went.
//
// Sequences a WriteReport watches (File > Open, the main "Write",
// WriteAllCnf) say it in their own report, and a wizard in its window.
class StoreWarning : public QObject
{
    Q_OBJECT
public:
    StoreWarning(AppSession &session, Dialogs &dialogs, QWidget *window, WriteReport &retry);

    // The question: the message and "Send the same writes again?".
    static QString question(const SequenceRecord &record, const QStringList &notSent, const QString &portName);

private:
    void storeWithheld();

    AppSession &m_session;
    Dialogs &m_dialogs;
    QWidget *m_window;
    WriteReport &m_retry;
};
