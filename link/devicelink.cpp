#include "link/devicelink.h"

#include "link/commands.h"
#include "link/portname.h"

#include <algorithm>

DeviceLink::DeviceLink(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kTick);
    connect(&m_timer, &QTimer::timeout, this, &DeviceLink::tick);
}

DeviceLink::~DeviceLink() = default;

void DeviceLink::setPort(std::unique_ptr<SerialPort> port, const QString &name)
{
    closePort();
    m_port = std::move(port);
    m_portName = name;
    m_lastProblem.clear();
    emit portChanged();
    if (!m_port)
        return;
    connect(m_port.get(), &SerialPort::readyRead, this, [this] { receiveBytes(m_port->readAll()); });
    connect(m_port.get(), &SerialPort::connectionLost, this, &DeviceLink::onConnectionLost);
}

PortOpenResult DeviceLink::openPort()
{
    if (!m_port)
        return {PortOpenError::NotFound, tr("No serial port is selected.")};
    if (m_port->isOpen())
        return {};
    if (const QString problem = checkPortName(m_portName); !problem.isEmpty()) {
        reportPortProblem(problem);
        return {PortOpenError::NotFound, problem};
    }
    PortOpenResult result = m_port->open(m_portName, m_baud);
    if (result.ok())
        m_lastProblem.clear();
    else
        reportPortProblem(result.message);
    return result;
}

void DeviceLink::closePort()
{
    if (m_port && m_port->isOpen()) {
        m_port->flush();
        m_port->close();
    }
}

bool DeviceLink::isPortOpen() const
{
    return m_port && m_port->isOpen();
}

void DeviceLink::setBaudRate(int baud)
{
    m_baud = baud;
    if (isPortOpen())
        m_port->setBaudRate(baud);
}

void DeviceLink::SendMsg(const QString &command)
{
    if (Co2PassThrough)
        emit aboutToSendInPassThrough();
    // A closed port is opened and the command goes out on it; a port that
    // will not open ends the running sequence rather than leaving it
    // waiting for a reply that cannot come.
    if (!isPortOpen() && !openPort().ok()) {
        if (isRunning()) {
            failSequence();
            --m_failedAt; // this command was not sent either
        }
        return;
    }
    log.AddLog(QStringLiteral("[Tx] ") + command);
    m_awaited = command;
    MsgTimeout = m_replyTimeoutTicks;
    rx.clearBuffer();
    m_port->write(command.toLatin1());
}

void DeviceLink::loadQueue(const QStringList &commands, int count, int startPos, OnTimeout onTimeout)
{
    emit sequenceStarted();
    m_onTimeout = onTimeout;
    const int room = kLastQueueIndex - startPos;
    const int n = std::min<int>(commands.size(), room);
    for (int i = 0; i < n; ++i)
        CmdQueue[startPos + i] = commands[i];
    CmdQueue[startPos + n].clear();
    QueueCount = int16_t(count);
    m_record.start(commands.mid(0, n), count, startPos);
    ++m_sequenceNumber;
    if (n == 0) {
        // Nothing to send: the sequence is over at once. Sending the empty
        // end mark would time out and then go on with whatever an earlier
        // sequence left behind it in the queue.
        QueuePos = kIdle;
        SetProgress(1, Progress::Normal);
        return;
    }
    QueuePos = int16_t(startPos);
    SetProgress(0, Progress::Normal);
    sendQueued();
}

void DeviceLink::tick()
{
    if (Timer1Flag)
        return;
    Timer1Flag = true;
    if (rx.ReplyReady)
        consumeReply();
    else
        timeoutStep();
    Timer1Flag = false;
}

void DeviceLink::consumeReply()
{
    const ReplyEffect effect = ProcessReply(tables, rx.RxMsg);
    rx.ReplyReady = false;
    if (effect.stored)
        emit replyDecoded(effect);
    if (isRunning() && !answersAwaitedCommand(rx.RxMsg))
        return; // still waiting for the answer to the command on the line
    MsgTimeout = 0;
    if (!isRunning()) {
        QueuePos = kIdle; // a late reply after a failed end
        return;
    }
    m_record.commandAnswered(m_awaited);
    emit commandAnswered(m_awaited);
    if (!isRunning())
        return;
    ++QueuePos;
    SetProgress(double(QueuePos) / std::max<int>(QueueCount, 1), Progress::Normal);
    if (QueuePos > kLastQueueIndex || CmdQueue[QueuePos].isEmpty()) {
        QueuePos = kIdle;
        SetProgress(1, Progress::Normal);
        emit sequenceFinished();
        if (!pageCompletionHeld() && (!m_completionSuppressed || !m_completionSuppressed()))
            emit PageComplete();
        return;
    }
    sendQueued();
}

void DeviceLink::timeoutStep()
{
    if (MsgTimeout < 0)
        return;
    --MsgTimeout;
    if (MsgTimeout <= 0 && isRunning())
        advanceAfterTimeout();
}

void DeviceLink::advanceAfterTimeout()
{
    m_record.commandUnanswered(m_awaited);
    emit commandUnanswered(m_awaited);
    if (!isRunning())
        return; // a listener dropped the sequence
    if (m_onTimeout == OnTimeout::Stop) {
        if (commands::isValueWrite(m_awaited)) {
            const QStringList rest = remainingCommands();
            const auto store = std::find_if(rest.begin(), rest.end(), commands::isStoreCommand);
            if (store != rest.end()) {
                m_record.setWithheldStore(*store);
                emit storeWithheld(*store);
            }
        }
        failSequence();
        return;
    }
    ++QueuePos; // the command that timed out is not repeated
    SetProgress(double(QueuePos) / std::max<int>(QueueCount, 1), Progress::Normal);
    if (QueuePos > kLastQueueIndex || CmdQueue[QueuePos].isEmpty()) {
        failSequence();
        return;
    }
    sendQueued();
}

void DeviceLink::sendQueued()
{
    const QString &command = CmdQueue[QueuePos];
    if (commands::isStoreCommand(command) && m_record.hasUnconfirmedWrite()) {
        m_record.setWithheldStore(command);
        emit storeWithheld(command);
        failSequence();
        --m_failedAt; // the store command was not sent either
        return;
    }
    SendMsg(CmdQueue[QueuePos]);
}

// Register commands are answered with their own letter and index (a write
// ":W" with "!W"); the status and action commands are taken as answered by
// any reply.
bool DeviceLink::answersAwaitedCommand(const QString &reply) const
{
    static const QString kRegisterLetters = QStringLiteral("RWNLIADU");
    if (m_awaited.size() < 5 || !m_awaited.startsWith(QChar(':')) || !kRegisterLetters.contains(m_awaited[1]))
        return true;
    return reply.size() >= 4 && reply[1] == m_awaited[1]
        && QStringView(reply).mid(2, 2) == QStringView(m_awaited).mid(2, 2);
}

QStringList DeviceLink::remainingCommands() const
{
    QStringList remaining;
    if (!isRunning() && QueuePos != kFailed)
        return remaining;
    // After a failed end QueuePos (-2) no longer says where the sequence was.
    const int from = (QueuePos == kFailed ? m_failedAt : QueuePos) + 1;
    for (int i = from; i <= kLastQueueIndex && !CmdQueue[i].isEmpty(); ++i)
        remaining << CmdQueue[i];
    return remaining;
}

void DeviceLink::failSequence()
{
    SetProgress(0, Progress::Reset);
    m_failedAt = QueuePos;
    QueuePos = kFailed;
    MsgTimeout = -1;
    emit sequenceFailed();
}

void DeviceLink::receiveBytes(const QByteArray &chars)
{
    if (chars.isEmpty())
        return;
    CommEventFlag = true;
    if (!rx.RawMode && Co2PassThrough) {
        if (m_passThroughSink)
            m_passThroughSink(chars);
        CommEventFlag = false;
        return;
    }
    ReceivePath::Outcome outcome = rx.receive(chars);
    if (outcome == ReceivePath::Outcome::LineReceived) {
        QueuePos = kIdle;
        emit lineReceived();
    }
    while (outcome == ReceivePath::Outcome::ReplyReady) {
        log.AddLog(QStringLiteral("[Rx] ") + rx.RxMsg);
        if (!m_processOnArrival || Timer1Flag)
            break;
        tick();
        // A reply that did not answer the command on the line leaves the
        // rest of the arrival in the buffer; the awaited reply may be there.
        outcome = rx.ReplyReady ? ReceivePath::Outcome::Nothing : rx.receivePending();
    }
    CommEventFlag = false;
}

void DeviceLink::startTimer()
{
    m_timer.start();
}

void DeviceLink::stopTimer()
{
    m_timer.stop();
}

void DeviceLink::SetProgress(double fraction, Progress::Mode mode)
{
    progress.SetProgress(fraction, mode);
    emit progressChanged();
}

void DeviceLink::onConnectionLost(const QString &reason)
{
    rx.clearBuffer();
    reportPortProblem(reason);
    emit connectionLost();
    if (isRunning())
        failSequence();
    MsgTimeout = -1;
}

void DeviceLink::reportPortProblem(const QString &message)
{
    // Every command retries the open; say it once, not once per command.
    if (message == m_lastProblem)
        return;
    m_lastProblem = message;
    emit portProblem(message);
}
