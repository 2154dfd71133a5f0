#include "cli/commands.h"

#include "cli/clisession.h"
#include "cli/console.h"

int runSend(CliSession &session, const QStringList &commands)
{
    session.setEcho([](const QString &line) { console::out(line); });
    const SequenceResult result = session.run(
        [&commands](DeviceLink &link) { link.loadQueue(commands, int(commands.size())); }, QStringLiteral("send"));
    session.setEcho({});
    // A command in the middle that got no reply counts as much as the last
    // one: a script must not take its effect for granted.
    return CliSession::reportIncomplete(result);
}
