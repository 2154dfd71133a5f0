/*
 * Runs one command on several ports at once. It resolves and checks the port list, then starts a
 * FleetRun in which a FleetJob runs the command for each unit. A FleetConsole is refreshed on
 * every unit change while the run lasts. Afterwards a summary table goes to stderr and, if asked
 * for, a report file is written. The exit code is the run's, raised to at least kExitFileFailed
 * when the report cannot be written.
 */
#include "cli/fleetcommand.h"

#include "app/stopsignals.h"
#include "cli/cliargs.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/fleetconsole.h"
#include "cli/fleetjob.h"
#include "fleet/fleetreport.h"
#include "fleet/fleetrun.h"
#include "link/portlist.h"
#include "link/portname.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Every plug-in adapter the system lists; built-in UARTs are left out, as
// the window's first start leaves them out.
QStringList adapterPorts()
{
    QStringList names;
    for (const PortEntry &entry : BuildPortList()) {
        // Only entries flagged preferredDefault count as adapters.
        if (entry.preferredDefault)
            names << entry.name;
    }
    return names;
}

void writeSummary(const std::vector<FleetUnit> &units)
{
    // stdout is flushed first, so results printed so far come before the summary on a shared
    // terminal.
    std::fflush(stdout);
    for (const QString &line : fleetreport::summaryTable(units)) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }
    std::fflush(stderr);
}

} // namespace

int runOnSeveralPorts(const CliArgs &args)
{
    const QStringList ports = args.allPorts ? adapterPorts() : args.ports;
    if (ports.isEmpty()) {
        console::err(args.allPorts ? QStringLiteral("no plug-in adapter found (kalvenor-cli ports lists the ports)")
                                   : QStringLiteral("no port given: use --port PORT (kalvenor-cli ports lists them)"));
        // Finding no adapter is a port failure (4); giving no --port is a usage error (2).
        return args.allPorts ? kExitPortFailed : kExitUsage;
    }
    for (const QString &port : ports) {
        // The first invalid name stops everything before any port is opened.
        if (const QString problem = checkPortName(port); !problem.isEmpty()) {
            console::err(problem);
            return kExitUsage;
        }
    }
    // The commands that leave a controller tidy on Ctrl-C (the CO2
    // pass-through) share the one handler; all others end at once, as alone.
    if (args.command == QLatin1String("co2"))
        StopSignals::install(QCoreApplication::instance());

    FleetRun run;
    int code = kExitOk;
    {
        FleetConsole screen(run, console::stderrIsTerminal());
        FleetJob job(args, run, [&screen] { screen.refresh(); });
        QObject::connect(&run, &FleetRun::unitChanged, &run, [&screen] { screen.refresh(); });
        run.start(ports, args.command, [&job](FleetUnit &unit) { return job(unit); });
        run.waitForEnd();
        screen.close();
        code = run.exitCode();
    }
    writeSummary(run.units());
    if (!args.report.isEmpty()) {
        if (const QString problem = fleetreport::write(args.report, run.units()); !problem.isEmpty()) {
            console::err(problem);
            // std::max keeps a higher code from the run: 3 stays 3, while 0 becomes 1.
            code = std::max(code, int(kExitFileFailed));
        }
    }
    return code;
}
