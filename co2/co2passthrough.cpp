#include "co2/co2passthrough.h"

#include "co2/co2protocol.h"
#include "link/devicelink.h"

Co2PassThrough::Co2PassThrough(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    m_link.setPassThroughSink([this](const QByteArray &chars) { Co2ParseInput(chars); });
    connect(&m_link, &DeviceLink::portProblem, this, &Co2PassThrough::onPortLost);
}

Co2PassThrough::~Co2PassThrough()
{
    m_link.setPassThroughSink({});
}

bool Co2PassThrough::Co2PassThroughOn() const
{
    return m_link.Co2PassThrough;
}

void Co2PassThrough::Co2EnterMode()
{
    // On before the command goes out: whatever answers it is the sensor's.
    m_link.Co2PassThrough = true;
    m_leaveOwed = false;
    Co2Send(QString::fromLatin1(co2::kEnterPassThrough));
}

void Co2PassThrough::Co2LeaveMode()
{
    if (!m_link.Co2PassThrough && !m_leaveOwed)
        return;
    const bool sent = sendRaw(co2::modeCommand(true)) && sendRaw(QString::fromLatin1(co2::kLeavePassThrough));
    m_leaveOwed = !sent;
    m_link.Co2PassThrough = false;
}

void Co2PassThrough::Co2Send(const QString &text)
{
    sendRaw(text);
}

// The documented form opens a closed port and drops the text; the text is
// sent on the opened port instead, as the queue's SendMsg does, so neither
// the mode change nor the leave is lost.
bool Co2PassThrough::sendRaw(const QString &text)
{
    if (!m_link.isPortOpen() && !m_link.openPort().ok())
        return false;
    m_link.log.AddLog(QStringLiteral("[Tx] ") + text);
    m_link.port()->write(text.toLatin1());
    return true;
}

void Co2PassThrough::Co2ParseInput(const QByteArray &chars)
{
    for (const co2::LineReaction &reaction : m_parser.Co2ParseInput(chars)) {
        m_link.log.AddLog(QStringLiteral("[Rx] ") + reaction.line);
        for (const QString &command : reaction.commands)
            sendRaw(command);
        for (const co2::Update &update : reaction.updates)
            emit updated(update);
        emit lineReceived(reaction);
    }
}

// The port went away while the controller was passing through: leave at
// once if the port comes back (sendRaw reopens it); otherwise the leave is
// owed and goes out with the next Co2LeaveMode.
void Co2PassThrough::onPortLost()
{
    if (m_link.Co2PassThrough)
        Co2LeaveMode();
}
