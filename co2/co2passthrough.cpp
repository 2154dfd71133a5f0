#include "co2/co2passthrough.h"

#include "co2/co2protocol.h"
#include "link/devicelink.h"

Co2PassThrough::Co2PassThrough(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    m_link.setPassThroughSink([this](const QByteArray &chars) { Co2ParseInput(chars); });
    connect(&m_link, &DeviceLink::connectionLost, this, &Co2PassThrough::onPortLost);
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
    // The documented form opens a closed port and drops the text; the text
    // is sent on the opened port instead, as the queue's SendMsg does.
    if (!m_link.isPortOpen() && !m_link.openPort().ok()) {
        m_link.Co2PassThrough = false;
        return;
    }
    sendRaw(QString::fromLatin1(co2::kEnterPassThrough));
}

void Co2PassThrough::Co2LeaveMode(Leave when)
{
    const bool entered = m_link.Co2PassThrough || m_leaveOwed;
    m_link.Co2PassThrough = false;
    if (!entered && (when == Leave::IfEntered || !m_link.isPortOpen()))
        return;
    // A port lost since is opened again for the leave alone.
    const bool open = m_link.isPortOpen() || m_link.openPort().ok();
    const bool sent = open && sendRaw(co2::modeCommand(true)) && sendRaw(QString::fromLatin1(co2::kLeavePassThrough));
    m_leaveOwed = entered && !sent;
}

bool Co2PassThrough::Co2Send(const QString &text)
{
    if (!m_link.Co2PassThrough)
        return false;
    if (!m_link.isPortOpen()) {
        onPortLost();
        return false;
    }
    return sendRaw(text);
}

bool Co2PassThrough::sendRaw(const QString &text)
{
    if (!m_link.isPortOpen())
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
            Co2Send(command);
        for (const co2::Update &update : reaction.updates)
            emit updated(update);
        emit lineReceived(reaction);
    }
}

// Nothing is sent here: the port is gone, and a port that comes back may
// have a restarted controller behind it. The leave goes out with the next
// Co2LeaveMode (the page left, the window closed, a controller sequence
// about to start).
void Co2PassThrough::onPortLost()
{
    if (!m_link.Co2PassThrough)
        return;
    m_link.Co2PassThrough = false;
    m_leaveOwed = true;
    m_parser.forgetWrites();
    emit lost();
}
