#pragma once

#include "fleet/fleetunit.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Fiber;

// One command on many ports at the same time, in one thread and one event
// loop: each port's job runs in a fiber of its own (app/fiber.h), so it is
// written as straight-line code that waits for its link with a WaitLoop, and
// every link goes on while another port's job waits. A job that fails ends
// only its own port. Used by kalvenor-cli for several --port options and by
// the window's fleet dialog.
class FleetRun : public QObject
{
    Q_OBJECT
public:
    // Runs inside the port's fiber; fills in the unit's identity, files and
    // messages and returns the port's exit code.
    using Job = std::function<int(FleetUnit &unit)>;

    explicit FleetRun(QObject *parent = nullptr);
    ~FleetRun() override;

    // Starts the job on every port from the event loop; nothing runs before
    // it is entered. At most one run per object.
    void start(const QStringList &ports, const QString &command, Job job);
    // Runs the event loop until every port has ended (not from a fiber).
    void waitForEnd();

    bool running() const { return m_started && m_left > 0; }
    const std::vector<FleetUnit> &units() const { return m_units; }
    FleetUnit &unit(int row) { return m_units[std::size_t(row)]; }
    // The unit whose job is running now, or nullptr outside every job.
    FleetUnit *currentUnit();
    // 0 when every port succeeded, else the largest exit code of any port.
    int exitCode() const;

    // Tells watchers that a unit's fields changed (called by the job's code).
    void touch(const FleetUnit &unit);

signals:
    void unitChanged(int row);
    void finished();

private:
    void runPort(int row);

    Job m_job;
    std::vector<FleetUnit> m_units;
    std::vector<std::unique_ptr<Fiber>> m_fibers;
    std::vector<QElapsedTimer> m_clocks;
    bool m_started = false;
    int m_left = 0;
};
