#pragma once

#include "cli/cliargs.h"

#include <QHash>
#include <QString>
#include <functional>

class FleetRun;
struct FleetUnit;

// What one port does in a run on several ports, for kalvenor-cli and the
// window's fleet dialog alike: open the port, read who is there (for the
// summary and for {serial} in file names), fill in the file argument, run
// the command as it runs on one port, and note the files it used.
class FleetJob
{
public:
    // `changed` is called whenever a unit's progress moved.
    FleetJob(CliArgs args, FleetRun &run, std::function<void()> changed = {});

    // Runs inside the port's fiber; returns the port's exit code.
    int operator()(FleetUnit &unit);

private:
    int prepareFile(FleetUnit &unit, QString &path, bool identified, const struct SequenceResult &identityRead);
    void afterCommand(FleetUnit &unit, class CliSession &session, const CliArgs &own, int code);
    // Empty when `port` may save to `path`, else the port that saves there.
    QString claimSave(const QString &path, const QString &port);

    CliArgs m_args;
    FleetRun &m_run;
    std::function<void()> m_changed;
    // Two ports that would save to the same file would leave only the last
    // unit's configuration; the second one is refused instead.
    QHash<QString, QString> m_saveOwners;
};
