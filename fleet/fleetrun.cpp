/*
 * Runs one job per port, each in its own Fiber on this object's thread. start fills the units and
 * clocks, then queues one resume per fiber, so nothing runs until the event loop turns. runPort
 * records each port's time and exit code, and the last port to end queues finished. currentUnit
 * maps the running fiber back to its unit for the job's code.
 */
#include "fleet/fleetrun.h"

#include "app/fiber.h"

#include <QEventLoop>

FleetRun::FleetRun(QObject *parent)
    : QObject(parent)
{ }

FleetRun::~FleetRun() = default;

void FleetRun::start(const QStringList &ports, const QString &command, Job job)
{
    // A second call is ignored, so units, fibers and clocks are never resized under running jobs.
    if (m_started)
        return;
    m_started = true;
    m_job = std::move(job);
    // Sized once: the jobs hold references to their units.
    m_units.resize(std::size_t(ports.size()));
    m_clocks.resize(std::size_t(ports.size()));
    m_left = int(ports.size());
    for (int row = 0; row < ports.size(); ++row) {
        m_units[std::size_t(row)].port = ports[row];
        m_units[std::size_t(row)].command = command;
        m_fibers.push_back(std::make_unique<Fiber>([this, row] { runPort(row); }, ports[row]));
    }
    for (int row = 0; row < ports.size(); ++row) {
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                // The clock starts at the first resume, so seconds exclude the time spent waiting
                // in the queue.
                m_clocks[std::size_t(row)].start();
                m_fibers[std::size_t(row)]->resume();
            },
            Qt::QueuedConnection);
    }
    // With no ports no fiber ever ends, so finished is queued here instead.
    if (ports.isEmpty())
        QMetaObject::invokeMethod(this, &FleetRun::finished, Qt::QueuedConnection);
}

void FleetRun::waitForEnd()
{
    // Returns at once before start or after the end, since loop.exec would otherwise wait for a
    // finished that has already gone.
    if (!running())
        return;
    QEventLoop loop;
    connect(this, &FleetRun::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

FleetUnit *FleetRun::currentUnit()
{
    const Fiber *fiber = Fiber::current();
    for (std::size_t row = 0; row < m_fibers.size(); ++row) {
        if (m_fibers[row].get() == fiber)
            return &m_units[row];
    }
    // Called from outside every fiber of this run.
    return nullptr;
}

int FleetRun::exitCode() const
{
    int code = 0;
    // Starting from 0, a unit still at kRunning (-1) never lowers the result.
    for (const FleetUnit &unit : m_units)
        code = std::max(code, unit.exitCode);
    return code;
}

void FleetRun::touch(const FleetUnit &unit)
{
    // The row comes from the pointer's offset, so unit must be an element of m_units.
    emit unitChanged(int(&unit - m_units.data()));
}

void FleetRun::runPort(int row)
{
    FleetUnit &unit = m_units[std::size_t(row)];
    const int code = m_job(unit);
    // Nanoseconds to seconds: 2 500 000 000 becomes 2.5.
    unit.seconds = double(m_clocks[std::size_t(row)].nsecsElapsed()) / 1e9;
    // A negative code is stored as 0. This also keeps kRunning from staying, so finished() becomes
    // true.
    unit.exitCode = std::max(code, 0);
    emit unitChanged(row);
    if (--m_left == 0)
        // After this fiber has handed the thread back.
        QMetaObject::invokeMethod(this, &FleetRun::finished, Qt::QueuedConnection);
}
