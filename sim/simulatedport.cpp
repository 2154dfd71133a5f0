#include "sim/simulatedport.h"

#include "sim/ptybridge.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

SimulatedPort::Clock elapsedClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return std::chrono::duration_cast<SimTime>(std::chrono::nanoseconds(timer->nsecsElapsed())); };
}

} // namespace

SimulatedPort::SimulatedPort(const SimOptions &options, QObject *parent)
    : SimulatedPort(options, elapsedClock(), parent)
{ }

SimulatedPort::SimulatedPort(const SimOptions &options, Clock clock, QObject *parent)
    : SimulatedPort(std::make_shared<ControllerSession>(options), std::move(clock), parent)
{ }

SimulatedPort::SimulatedPort(std::shared_ptr<ControllerSession> session, Clock clock, QObject *parent)
    : SerialPort(parent)
    , m_session(std::move(session))
    , m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SimulatedPort::deliverNext);
}

SimulatedPort::~SimulatedPort()
{
    closeTerminal();
}

void SimulatedPort::swapController(const SimOptions &options)
{
    *m_session = ControllerSession(options);
    m_pending.clear();
    m_timer.stop();
    m_received.clear();
}

// The line has one user at a time: opening the port here ends the terminal.
PortOpenResult SimulatedPort::open(const QString &name, int baud)
{
    if (name != QLatin1String(kSimulatorPortName))
        return {PortOpenError::NotFound, tr("There is no simulated controller named %1.").arg(name)};
    closeTerminal();
    m_received.clear();
    m_open = true;
    m_baud = baud;
    return {};
}

QString SimulatedPort::openTerminal(QString *error)
{
    closeTerminal();
    auto port = std::unique_ptr<SimulatedPort>(new SimulatedPort(m_session, m_clock, nullptr));
    port->open(QString::fromLatin1(kSimulatorPortName), 0); // a terminal has no line rate
    connect(port.get(), &SimulatedPort::commandReceived, this, &SimulatedPort::keep);
    auto bridge = std::make_unique<PtyBridge>(*port);
    if (!bridge->open(error))
        return {};
    m_terminalPort = std::move(port);
    m_terminal = std::move(bridge);
    return m_terminal->devicePath();
}

void SimulatedPort::closeTerminal()
{
    m_terminal.reset();
    m_terminalPort.reset();
}

QString SimulatedPort::terminalPath() const
{
    return m_terminal ? m_terminal->devicePath() : QString();
}

void SimulatedPort::keep(const ReceivedCommand &command)
{
    if (m_recording)
        m_record.push_back(command);
    emit commandReceived(command);
}

// Replies still on their way are lost with the connection.
void SimulatedPort::close()
{
    m_open = false;
    m_timer.stop();
    m_pending.clear();
    m_received.clear();
}

bool SimulatedPort::setBaudRate(int baud)
{
    if (!m_open)
        return false;
    m_baud = baud;
    return true;
}

void SimulatedPort::write(const QByteArray &bytes)
{
    if (!m_open)
        return;
    SessionOutput out = m_session->receive(bytes, m_clock(), m_baud);
    for (const ReceivedCommand &command : out.commands)
        keep(command);
    enqueue(std::move(out.deliveries));
    armTimer();
}

void SimulatedPort::enqueue(std::vector<Delivery> deliveries)
{
    for (Delivery &delivery : deliveries) {
        const auto later = std::upper_bound(m_pending.begin(), m_pending.end(), delivery.due,
            [](SimTime due, const Delivery &d) { return due < d.due; });
        m_pending.insert(later, std::move(delivery));
    }
}

QByteArray SimulatedPort::readAll()
{
    return std::exchange(m_received, {});
}

// The timer wakes for the next reply on its way, or for what the controller
// sends by itself (the CO2 sensor's stream), whichever comes first.
void SimulatedPort::armTimer()
{
    std::optional<SimTime> next = m_session->nextUnprompted();
    if (!m_pending.empty())
        next = std::min(next.value_or(m_pending.front().due), m_pending.front().due);
    if (!next) {
        m_timer.stop();
        return;
    }
    const SimTime wait = std::max(SimTime {0}, *next - m_clock());
    // QTimer counts whole milliseconds; rounding up keeps a reply from
    // arriving before the line could have carried it.
    m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

// One delivery per timer event, so that every piece of a split reply is its
// own readyRead.
void SimulatedPort::deliverNext()
{
    if (!m_open)
        return;
    const SimTime now = m_clock();
    enqueue(std::move(m_session->unprompted(now).deliveries));
    if (m_pending.empty() || m_pending.front().due > now) {
        armTimer();
        return;
    }
    Delivery delivery = std::move(m_pending.front());
    m_pending.pop_front();
    if (delivery.hangUp) {
        close();
        emit connectionLost(tr("The simulated controller hung up."));
        return;
    }
    m_received += delivery.bytes;
    armTimer();
    emit readyRead();
}
