/*
 * Entry point of the command-line tool: main parses the arguments, prints help or the parse error,
 * and then runCommand dispatches. Commands that need no controller (ports, profiles, show, a
 * two-file diff, journal) return first. A run on several ports goes to runOnSeveralPorts. Any
 * other command takes one port from --port or the window's stored setting, checks it, checks
 * firmware or restore arguments, and opens a session on which the command runs.
 */
#include "app/appidentity.h"
#include "cli/cliargs.h"
#include "cli/clisession.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/fleetcommand.h"
#include "cli/helptext.h"
#include "cli/portchoice.h"
#include "cli/sessioncommand.h"
#include "files/journal.h"
#include "link/portname.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int runCommand(const CliArgs &args)
{
    if (args.command == QLatin1String("ports"))
        return runPorts();
    if (args.command == QLatin1String("profiles"))
        return runProfiles(args.operands.first());
    if (args.command == QLatin1String("show"))
        return runShow(args.operands.first());
    // A diff with any other number of operands falls through to the port and session path below.
    if (args.command == QLatin1String("diff") && args.operands.size() == 2)
        return runDiffFiles(args.operands[0], args.operands[1], args.all);
    if (args.command == QLatin1String("journal"))
        return runJournal(JournalQuery {args.serial, args.since, args.json});
    if (args.onSeveralPorts())
        return runOnSeveralPorts(args);

    QString port = args.port;
    if (port.isEmpty())
        port = portFromSettings();
    if (port.isEmpty()) {
        console::err(QStringLiteral("no port given and the window has not stored one: use --port PORT "
                                    "(kalvenor-cli ports lists them)"));
        return kExitUsage;
    }

    // Checked before anything is opened: a NUL or a relative path would
    // reach the system calls and the lock file name.
    if (const QString problem = checkPortName(port); !problem.isEmpty()) {
        // The message says the name came from the settings when no --port was given, since the
        // user typed none.
        console::err(args.port.isEmpty() ? QStringLiteral("the port stored by the window is refused: %1").arg(problem)
                                         : problem);
        return kExitUsage;
    }
    // value(0) yields an empty string when there is no operand. These checks run before the port
    // is opened, so refused arguments never reach the controller.
    const FirmwareOptions firmware {args.operands.value(0), args.noLogo, args.yes, args.resume, args.logo};
    if (args.command == QLatin1String("firmware")) {
        const int checked = checkFirmwareArguments(firmware);
        if (checked != kExitOk)
            return checked;
    }

    const RestoreOptions restore {args.operands.value(0), args.logo, args.yes, args.otherUnit};
    if (args.command == QLatin1String("restore")) {
        const int checked = checkRestoreArguments(restore);
        if (checked != kExitOk)
            return checked;
    }

    CliSession session;
    const int opened = session.open(port, args.logFile);
    if (opened != kExitOk)
        return opened;

    return runOnSession(session, args);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    appidentity::Apply(QStringLiteral("kalvenor-cli"));
    setJournalProblemReporter([](const QString &problem) { console::err(problem); });
    const CliParse parsed = parseCliArgs(app.arguments().mid(1));
    // Help is checked before the parse result, so it is printed even if parsed.ok() is false.
    if (parsed.args.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return kExitOk;
    }
    if (!parsed.ok()) {
        console::err(parsed.error);
        return kExitUsage;
    }
    const int code = runCommand(parsed.args);
    std::fflush(stdout);
    return code;
}
