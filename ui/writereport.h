#pragma once

#include "device/writeoutcome.h"
#include "files/jobjournal.h"

#include <QObject>
#include <QStringList>
#include <functional>

class AppSession;
class Dialogs;
class QWidget;

// Runs a write sequence (File > Open, the main "Write", WriteAllCnf) and ends
// it with a message: how many registers the controller confirmed, or that it
// did not answer and which writes were not confirmed. A write the user does
// not hear about is one the user takes for done.
class WriteReport : public QObject
{
    Q_OBJECT
public:
    WriteReport(AppSession &session, Dialogs &dialogs, QWidget *window);

    // `notes` are added to the message (lines of a file that were skipped).
    // A sequence with a job (File > Open, WriteAllCnf) is journaled when it
    // ends; one without is journaled where it is started, or not at all.
    void run(const std::function<void()> &startSequence, const QStringList &notes = {}, const JournalJob &job = {});

private:
    void finished(const WriteOutcome &outcome);

    AppSession &m_session;
    Dialogs &m_dialogs;
    QWidget *m_window;
    WriteWatch m_watch;
    QStringList m_notes;
    JournalJob m_job;
};
