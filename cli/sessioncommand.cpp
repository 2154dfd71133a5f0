/*
 * Picks the runner for the parsed command name and returns that runner's exit code.
 */
#include "cli/sessioncommand.h"

#include "cli/cliargs.h"
#include "cli/clisession.h"
#include "cli/commands.h"

// Anything not matched above runs as load. save, diff, profile and load read operands without
// checking how many there are, so those operands must already be present. firmware and restore use
// value(0), which gives an empty path when the operand is absent. A profile operand that is not a
// number becomes 0.
int runOnSession(CliSession &session, const CliArgs &args)
{
    if (args.command == QLatin1String("send"))
        return runSend(session, args.operands);
    if (args.command == QLatin1String("read-all"))
        return runReadTable(session, RegisterSet::Ram);
    if (args.command == QLatin1String("read-flash"))
        return runReadTable(session, RegisterSet::Flash);
    if (args.command == QLatin1String("identify"))
        return runIdentify(session);
    if (args.command == QLatin1String("co2"))
        return runCo2(session, args.operands, args.yes);
    if (args.command == QLatin1String("diag"))
        return runDiag(session);
    if (args.command == QLatin1String("watch"))
        return runWatch(session, args.count, args.intervalMs);
    if (args.command == QLatin1String("firmware"))
        return runFirmware(
            session, FirmwareOptions {args.operands.value(0), args.noLogo, args.yes, args.resume, args.logo});
    if (args.command == QLatin1String("restore"))
        return runRestore(session, RestoreOptions {args.operands.value(0), args.logo, args.yes, args.otherUnit});
    if (args.command == QLatin1String("save"))
        return runSave(session, args.operands.first(), args.allNonvol);
    if (args.command == QLatin1String("diff"))
        return runDiffController(session, args.operands.first(), args.all);
    if (args.command == QLatin1String("profile"))
        return runProfile(
            session, ProfileRequest {args.operands[0], args.operands[1].toInt(), args.allowMissing, args.noBackup});
    return runLoad(session, args.operands.first(), LoadOptions {args.dryRun, args.allowUnread});
}
