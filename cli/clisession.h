#pragma once

#include "app/waitloop.h"
#include "cli/progressline.h"
#include "cli/sequenceresult.h"
#include "device/knownregisters.h"
#include "link/devicelink.h"

#include <QObject>
#include <QString>
#include <functional>

// The link of one kalvenor-cli run: the port, the optional traffic log file
// and the 20 ms cycle, the same core the window drives. Sequences are run to
// their end inside a local event loop, so each command reads as straight-line
// code.
class CliSession : public QObject
{
    Q_OBJECT
public:
    // A controller that leaves this many commands in a row unanswered is
    // taken to be gone (about 2.6 s) and nothing more is sent: the window's
    // queue would go on through
    // every remaining command, 160 ms each, which for a full read of a
    // silent controller is 40 s of waiting for nothing. A restart (":SR#")
    // keeps a controller silent for well under that.
    static constexpr int kGiveUpAfterTimeouts = 16;

    explicit CliSession(QObject *parent = nullptr);

    // Opens the port and the log file and starts the cycle. Returns kExitOk,
    // or the exit code after saying why on standard error.
    int open(const QString &portName, const QString &logFile);

    // In a run on several ports: the port whose lines this session writes,
    // and where its progress goes instead of the terminal's progress line.
    void setLabel(const QString &port) { m_label = port; }
    const QString &label() const { return m_label; }
    using ProgressSink = std::function<void(const QString &activity, const QString &percent)>;
    void setProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }
    bool showsProgressElsewhere() const { return bool(m_progressSink); }
    // Hands progress that is not a sequence's to the sink; false without one.
    bool showProgressElsewhere(const QString &activity, const QString &percent)
    {
        if (!m_progressSink)
            return false;
        m_progressSink(activity, percent);
        return true;
    }

    // Each "[Tx] " and "[Rx] " line as the message log shows it.
    void setEcho(std::function<void(const QString &line)> echo) { m_echo = std::move(echo); }

    // Starts a sequence with `start` (a bulk routine, or loadQueue) and
    // returns when it has ended: normally, on a time-out of its last command,
    // or because the line went away.
    SequenceResult run(const std::function<void(DeviceLink &)> &start, const QString &activity);

    DeviceLink &link() { return m_link; }
    // The registers the controller reported in this run, as the window keeps
    // them: a load refuses to write the others with values it never read.
    const KnownRegisters &knownRegisters() const { return m_known; }

    // Exit code and message for a sequence that did not complete: the line
    // went away, or commands went unanswered (they are named). kExitOk when
    // it completed.
    static int reportIncomplete(const SequenceResult &result);

private:
    void onLogLine(const QString &line);

    void onUnanswered();

    DeviceLink m_link;
    KnownRegisters m_known {m_link};
    ProgressLine m_progress;
    std::function<void(const QString &)> m_echo;
    QString m_label;
    ProgressSink m_progressSink;
    SequenceResult *m_current = nullptr;
    WaitLoop *m_loop = nullptr;
    int m_timeoutsInRow = 0;
    QString m_activity;
};

// "[Tx] :R01#" -> the last line of the message log's text.
QString lastLogLine(const QString &logText);
