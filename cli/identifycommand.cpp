#include "cli/commands.h"

#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/identity.h"

int runIdentify(CliSession &session)
{
    const SequenceResult result = session.run(identity::IdentityRead, QStringLiteral("identify"));
    // Lines built from values that were not read would name some other
    // controller, or none; the device page also keeps its old text then.
    const int code = CliSession::reportIncomplete(result);
    if (code != kExitOk)
        return code;
    for (const QString &line : identity::EnglishIdentityLines(session.link().tables))
        console::out(line);
    return kExitOk;
}
