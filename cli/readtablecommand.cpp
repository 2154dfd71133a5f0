#include "cli/commands.h"

#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/bulkroutines.h"
#include "device/memorylist.h"
#include "device/registerlist.h"

// Reads every register of the RAM or flash set and prints that table's memory list. Registers that
// no reply refreshed are counted. When all of them are missing, nothing is printed. When only some
// are, every line is printed, the missing ones are named on standard error, and the exit code is
// no-answer.
int runReadTable(CliSession &session, RegisterSet set)
{
    const bool ram = set == RegisterSet::Ram;
    const SequenceResult result
        = session.run(ram ? ReadAllRam : ReadAllFlash, ram ? QStringLiteral("read-all") : QStringLiteral("read-flash"));
    const QChar letter = ram ? QLatin1Char('R') : QLatin1Char('N');
    const QList<int> missing = result.notRefreshed(letter, kRegisterCount);
    if (missing.size() == kRegisterCount) {
        // reportIncomplete returning success means the line held and answered, so this message
        // explains that no reply carried a value.
        if (CliSession::reportIncomplete(result) == kExitOk)
            console::err(QStringLiteral("the controller answered, but no reply carried a register value"));
        return kExitNoAnswer;
    }

    const RegisterTables &tables = session.link().tables;
    for (const QString &line : memoryListLines(ram ? tables.RTable : tables.NTable))
        console::out(line);

    if (!missing.isEmpty()) {
        console::err(QStringLiteral("%1 of %2 registers did not answer; their lines do not show the controller's "
                                    "values: %3")
                         .arg(missing.size())
                         .arg(kRegisterCount)
                         .arg(registerList(missing)));
        // Why they are missing, when the line went away or fell silent.
        if (result.connectionLost || result.gaveUp)
            CliSession::reportIncomplete(result);
        return kExitNoAnswer;
    }
    // With every register refreshed, the exit code still comes from reportIncomplete on the
    // sequence as a whole.
    return CliSession::reportIncomplete(result);
}
