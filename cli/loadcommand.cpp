#include "cli/commands.h"

#include "app/stringtable.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/registerlist.h"
#include "device/bulkroutines.h"
#include "files/configload.h"
#include "link/codec.h"
#include "link/commands.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr int16_t kFileMismatchText = 10005;
constexpr int16_t kUploadErrorText = 7022;

// The identity a file must match: registers 00 and 01. A dry run compares
// every register, so it reads them all.
SequenceResult readController(CliSession &session, bool everything)
{
    if (everything)
        return session.run(ReadAllRam, QStringLiteral("reading"));
    const QStringList identity {commands::MakeReadR(0), commands::MakeReadR(1)};
    return session.run(
        [&identity](DeviceLink &link) { link.loadQueue(identity, int(identity.size())); }, QStringLiteral("reading"));
}

int reportRefused(const ConfigFile &file, const QString &path)
{
    console::err(stringtable::BuiltInText(
        file.error == ConfigFile::Error::IdentityMismatch ? kFileMismatchText : kUploadErrorText));
    // The window's message names no line; here the user can act on one.
    if (!file.detail.isEmpty())
        console::err(QStringLiteral("%1: %2").arg(path, file.detail));
    return kExitUsage;
}

void printChanges(const QList<RegisterChange> &changes)
{
    for (const RegisterChange &change : changes) {
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(change.index)
                           .arg(codec::HexLong(change.current), codec::HexLong(change.fromFile));
        if (!change.written)
            line += QStringLiteral(" (not written: identity or read-only register)");
        console::out(line);
    }
}

} // namespace

int runLoad(CliSession &session, const QString &path, bool dryRun)
{
    // Read once: the file that is checked is the file that is written.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        console::err(stringtable::BuiltInText(kUploadErrorText));
        console::err(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return kExitUsage;
    }
    const QByteArray contents = file.readAll();

    const SequenceResult read = readController(session, dryRun);
    const QList<int> missing = read.notRefreshed(QLatin1Char('R'), dryRun ? kRegisterCount : 2);
    if (read.connectionLost || !missing.isEmpty()) {
        if (CliSession::reportIncomplete(read) == kExitOk)
            console::err(QStringLiteral("no value came back for registers %1").arg(registerList(missing)));
        console::err(QStringLiteral("nothing was written"));
        return kExitNoAnswer;
    }

    // The whole file is checked before anything changes, so a refused file
    // leaves the tables and the controller as they were.
    const ConfigFile checked = parseConfigFile(contents, session.link().tables);
    if (!checked.ok())
        return reportRefused(checked, path);
    if (dryRun) {
        printChanges(::dryRun(checked, session.link().tables));
        return kExitOk;
    }
    const SequenceResult written
        = session.run([&contents](DeviceLink &link) { loadConfiguration(link, contents); }, QStringLiteral("load"));
    const int exitCode = CliSession::reportIncomplete(written);
    // The link sends ":SU#" only after every write was confirmed; say so when
    // it did not, so nobody takes the controller for configured.
    const bool stored = std::any_of(written.sent.begin(), written.sent.end(),
        [](const SentCommand &c) { return c.command == commands::kStoreAndApply; });
    if (exitCode != kExitOk && !stored)
        console::err(QStringLiteral("the configuration was not stored: :SU# was not sent"));
    return exitCode;
}
