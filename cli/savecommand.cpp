#include "cli/commands.h"

#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "files/configfile.h"
#include "files/jobjournal.h"

int runSave(CliSession &session, const QString &path, bool allNonvol)
{
    const SequenceResult result = session.run(ReadAllRam, QStringLiteral("save"));
    const QList<int> missing = result.notRefreshed(QLatin1Char('R'), kRegisterCount);
    if (result.connectionLost || missing.size() == kRegisterCount) {
        CliSession::reportIncomplete(result);
        console::err(QStringLiteral("nothing was saved"));
        return kExitNoAnswer;
    }
    // A configuration file is written back into controllers later; a value
    // that was never read would be restored as if it were the controller's.
    if (!missing.isEmpty()) {
        console::err(QStringLiteral("%1 of %2 registers did not answer (%3); nothing was saved")
                         .arg(missing.size())
                         .arg(kRegisterCount)
                         .arg(registerList(missing)));
        return kExitNoAnswer;
    }
    const QByteArray contents = writeConfigFile(session.link().tables, allNonvol);
    const SaveResult saved = saveConfigFile(path, contents);
    journalSave(session.link(), path, contents, saved.error);
    if (!saved.ok()) {
        console::err(QStringLiteral("cannot write %1: %2").arg(path, saved.error));
        return kExitFileFailed;
    }
    // Only the closing chip-word read is left unanswered here; the file
    // holds every register as read.
    if (!result.complete())
        console::err(QStringLiteral("the controller did not answer %1; the file is complete")
                         .arg(result.unanswered().join(QStringLiteral(", "))));
    return kExitOk;
}
