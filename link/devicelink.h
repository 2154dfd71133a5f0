#pragma once

#include "link/messagelog.h"
#include "link/progress.h"
#include "link/receivepath.h"
#include "link/registers.h"
#include "link/sequencerecord.h"
#include "link/serialport.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

// The link to one controller: the port, the receive path, the register
// tables and the command queue with its 20 ms cycle. Exactly one command is
// outstanding at a time; the queue moves on after its reply or after eight
// quiet ticks. Every reply is decoded into the tables, but only the reply to
// the command last sent moves the queue: the answer to an abandoned or
// timed-out command that comes in late must not be taken for the next one.
//
// A sequence in which a write went unanswered never goes on to a store
// command (":SP#", ":SU#", ":SF#", and the ":SD#" and ":SR#" after them):
// storing would make a half-written configuration the controller's own. The
// sequence fails before it instead (storeWithheld), and the controller runs
// with the changes it did take, unsaved, until it restarts.
//
// Everything is driven by explicit calls: tick() for the timer and
// receiveBytes() for arrivals (the port's readyRead is wired to it), so tests
// step the link without real time.
class DeviceLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQueueSize = 261; // 260 commands and the end mark
    static constexpr int kLastQueueIndex = kQueueSize - 1;
    static constexpr auto kTick = std::chrono::milliseconds(20);
    static constexpr int kTimeoutTicks = 8;

    // What a sequence does when a command goes unanswered.
    enum class OnTimeout {
        Continue, // the next command is sent (reads: one silent register is no reason to stop)
        Stop, // the sequence ends at once: a write after an unconfirmed one
              // (and the closing ":SU#") would apply a partial configuration
    };

    // QueuePos outside a running sequence.
    static constexpr int16_t kIdle = -1;
    static constexpr int16_t kFailed = -2; // the last command timed out

    explicit DeviceLink(QObject *parent = nullptr);
    ~DeviceLink() override;

    // --- port -------------------------------------------------------------
    // Takes the port the link talks through; it is opened on first use or by
    // openPort(). Any earlier port is closed.
    void setPort(std::unique_ptr<SerialPort> port, const QString &name);
    SerialPort *port() const { return m_port.get(); }
    QString portName() const { return m_portName; }
    PortOpenResult openPort();
    void closePort();
    bool isPortOpen() const;
    // Switches the line rate (the boot loader talks at 115200 baud).
    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }

    // --- queue ------------------------------------------------------------
    void SendMsg(const QString &command);
    // The one way to start a sequence: commands from entry startPos on, the
    // end mark after them, QueuePos = startPos, progress reset, first sent.
    // count only scales the progress bar. An empty list sends nothing and
    // leaves the link idle.
    void loadQueue(const QStringList &commands, int count, int startPos = 0, OnTimeout onTimeout = OnTimeout::Continue);
    // A page change drops the running sequence; its remaining commands are
    // never sent, a late reply is still decoded.
    void abandonSequence() { QueuePos = kIdle; }
    // The commands a running sequence has not sent yet, in order; after a
    // failed end, the ones after the command it failed on.
    QStringList remainingCommands() const;
    bool isIdle() const { return QueuePos == kIdle; }
    bool isRunning() const { return QueuePos >= 0 && QueuePos <= kLastQueueIndex; }
    // Counts the sequences loaded so far: a page that started one can tell
    // whether the sequence that just ended is its own.
    quint64 sequenceNumber() const { return m_sequenceNumber; }
    // What became of the commands of the running sequence, or of the last
    // one once it has ended; cleared when the next one is loaded.
    const SequenceRecord &sequenceRecord() const { return m_record; }

    // --- cycle ------------------------------------------------------------
    void tick();
    void receiveBytes(const QByteArray &chars);
    // Drives tick() from a real 20 ms timer (the programs; tests tick by hand).
    void startTimer();
    void stopTimer();
    // A complete reply is handled at once instead of on the next tick, so
    // a sequence runs at the speed of the line. Off only in tests that look
    // at the hand-over between the receive path and the tick.
    void setProcessOnArrival(bool on) { m_processOnArrival = on; }
    // How many quiet ticks make a command unanswered; kTimeoutTicks unless a
    // test harness on a loaded machine lengthens it for a controller whose
    // answers are not in question (a shorter wait is never taken).
    void setReplyTimeoutTicks(int ticks) { m_replyTimeoutTicks = std::max(ticks, kTimeoutTicks); }
    int replyTimeoutTicks() const { return m_replyTimeoutTicks; }

    void SetProgress(double fraction, Progress::Mode mode);

    // While a wizard owns the sequence, the page is not refreshed at its end.
    void setCompletionSuppressed(std::function<bool()> suppressed) { m_completionSuppressed = std::move(suppressed); }
    // Counted holds on the page completion: while any is held, no sequence
    // end fills the page (the wizard windows hold one while they are open).
    void holdPageCompletion() { ++m_completionHolds; }
    void releasePageCompletion() { m_completionHolds = std::max(m_completionHolds - 1, 0); }
    bool pageCompletionHeld() const { return m_completionHolds > 0; }
    // While set, arriving bytes belong to the CO2 sensor's own protocol.
    void setPassThroughSink(std::function<void(const QByteArray &)> sink) { m_passThroughSink = std::move(sink); }

    RegisterTables tables;
    ReceivePath rx;
    MessageLog log;
    Progress progress;

    std::array<QString, kQueueSize> CmdQueue;
    int16_t QueuePos = kIdle;
    int16_t QueueCount = 0;
    int MsgTimeout = -1;
    bool Timer1Flag = false;
    bool CommEventFlag = false;
    bool Co2PassThrough = false;

signals:
    void progressChanged();
    void replyDecoded(const ReplyEffect &effect);
    // A sequence ended normally and no wizard owns it: the active page fills
    // itself from the tables.
    void PageComplete();
    void sequenceFailed();
    void lineReceived();
    // The port could not be opened, or went away; the text says what to do.
    void portProblem(const QString &message);
    // The open port went away (unplugged, hung up).
    void connectionLost();
    // setPort() took another port: whatever was learnt about the controller
    // on the old one may not hold for the one on the new port.
    void portChanged();
    // loadQueue() is about to replace the queue with a new sequence.
    void sequenceStarted();
    // SendMsg() is about to send a controller command while the CO2
    // pass-through is on, where the sensor would receive it; a slot leaves
    // the pass-through first.
    void aboutToSendInPassThrough();
    // A sequence ended normally, whether or not the page fills itself.
    void sequenceFinished();
    // The command on the line got its reply (a sequence's command only).
    void commandAnswered(const QString &command);
    // The command on the line went without a reply for kTimeoutTicks. A slot
    // that calls abandonSequence() stops the sequence before the next
    // command is sent.
    void commandUnanswered(const QString &command);
    // The sequence stopped before the store command `command` because a
    // write before it was not confirmed; sequenceFailed follows.
    void storeWithheld(const QString &command);

private:
    void consumeReply();
    void timeoutStep();
    void advanceAfterTimeout();
    void sendQueued();
    void failSequence();
    bool answersAwaitedCommand(const QString &reply) const;
    void onConnectionLost(const QString &reason);
    void reportPortProblem(const QString &message);

    std::unique_ptr<SerialPort> m_port;
    QString m_portName;
    int m_baud = kControllerBaud;
    QString m_lastProblem;
    QString m_awaited; // the command last sent
    SequenceRecord m_record;
    int m_completionHolds = 0;
    OnTimeout m_onTimeout = OnTimeout::Continue;
    int m_failedAt = kIdle; // QueuePos when the last sequence failed
    bool m_processOnArrival = true;
    int m_replyTimeoutTicks = kTimeoutTicks;
    quint64 m_sequenceNumber = 0;
    std::function<bool()> m_completionSuppressed;
    std::function<void(const QByteArray &)> m_passThroughSink;
    QTimer m_timer;
};
