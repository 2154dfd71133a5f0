#include "cli/commands.h"

#include "app/stringtable.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "device/writeoutcome.h"
#include "files/configcompare.h"
#include "files/configload.h"
#include "files/jobjournal.h"
#include "link/codec.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr int16_t kFileMismatchText = 10005;
constexpr int16_t kUploadErrorText = 7022;
constexpr int kIdentityRegisters = 2; // 00 and 01, which a file must match

int reportRefused(const ConfigFile &file, const QString &path)
{
    console::err(stringtable::BuiltInText(
        file.error == ConfigFile::Error::IdentityMismatch ? kFileMismatchText : kUploadErrorText));
    if (!file.detail.isEmpty())
        console::err(QStringLiteral("%1: %2").arg(path, file.detail));
    return kExitUsage;
}

// The registers the load changes, one line per register or text field, as
// diff prints them, with the controller's value first.
void printChanges(const QList<RegisterChange> &changes, const QList<int> &unsupplied, const RegisterTables &tables)
{
    configcompare::RegisterSource before;
    before.values = regdescribe::valuesOf(tables.RTable);
    configcompare::RegisterSource after = before;
    QList<int> notWritten;
    for (const RegisterChange &change : changes) {
        after.values[change.index] = change.fromFile;
        if (!change.written)
            notWritten << change.index;
    }
    for (const regdescribe::RegisterLine &line : regdescribe::compare(before.values, after.values)) {
        QString text = configcompare::lineText(line, before, after);
        if (std::all_of(line.changed.begin(), line.changed.end(), [&](int i) { return notWritten.contains(i); }))
            text += QStringLiteral(" (not written: identity or read-only register)");
        console::out(text);
    }
    for (int index : unsupplied)
        console::out(QStringLiteral("%1 -------- %2 (neither in the file nor read from the controller)")
                         .arg(index)
                         .arg(codec::HexLong(tables.RTable[index])));
}

// The write sequence stopped at a write the controller did not confirm, or
// the line went away: what was written, what was not, and what to do.
int reportUnfinishedWrite(const WriteOutcome &outcome)
{
    const QList<int> notWritten = writtenRegisters(outcome.unconfirmed + outcome.notSent);
    QString what;
    if (outcome.noAnswer())
        what = QStringLiteral("the controller did not answer");
    else if (outcome.connectionLost)
        what = QStringLiteral("the connection was lost");
    else if (!outcome.unconfirmed.isEmpty())
        what = QStringLiteral("the controller did not confirm %1").arg(outcome.unconfirmed.first());
    else
        what = QStringLiteral("the load did not finish");
    console::err(
        QStringLiteral("%1; %2 of %3 writes were confirmed").arg(what).arg(outcome.confirmed).arg(outcome.writes()));
    if (!notWritten.isEmpty())
        console::err(QStringLiteral("not written or not confirmed: registers %1").arg(registerRanges(notWritten)));
    if (!outcome.storeAndApplyConfirmed)
        console::err(QStringLiteral(":SU# was not %1, so the controller has not applied the load; run the load "
                                    "again to complete it")
                         .arg(outcome.unconfirmed.contains(QStringLiteral(":SU#")) ? QStringLiteral("confirmed")
                                                                                   : QStringLiteral("sent")));
    return kExitNoAnswer;
}

} // namespace

int runLoad(CliSession &session, const QString &path, const LoadOptions &options)
{
    // Read once: the file that is checked is the file that is written.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        console::err(stringtable::BuiltInText(kUploadErrorText));
        console::err(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return kExitUsage;
    }
    const QByteArray contents = file.readAll();
    // A file that is no configuration file at all is refused before the
    // controller is read; the identity is checked once it has been.
    if (const ConfigFile shape = parseConfigFile(contents, session.link().tables);
        shape.error == ConfigFile::Error::Malformed)
        return reportRefused(shape, path);

    // What the window holds before a load: the controller's registers as
    // read. The writes carry its own values wherever the file has none.
    const SequenceResult read = session.run(ReadAllRam, QStringLiteral("reading"));
    const QList<int> identityMissing = read.notRefreshed(QLatin1Char('R'), kIdentityRegisters);
    if (read.connectionLost || !read.anyAnswered() || !identityMissing.isEmpty()) {
        if (CliSession::reportIncomplete(read) == kExitOk || !identityMissing.isEmpty())
            console::err(QStringLiteral("no value came back for registers %1").arg(registerList(identityMissing)));
        console::err(QStringLiteral("nothing was written"));
        return kExitNoAnswer;
    }

    // The whole file is checked before anything changes, so a refused file
    // leaves the tables and the controller as they were.
    const RegisterTables &tables = session.link().tables;
    const ConfigFile checked = parseConfigFile(contents, tables);
    if (!checked.ok())
        return reportRefused(checked, path);
    for (const QString &skipped : describeSkipped(checked))
        console::err(QStringLiteral("%1: %2").arg(path, skipped));

    const QList<int> unsupplied = unsuppliedRegisters(checked, tables, session.knownRegisters());
    if (!unsupplied.isEmpty() && !options.allowUnread) {
        console::err(QStringLiteral("the file does not hold configuration registers %1 and the controller did not "
                                    "report them; writing them would put values into it that did not come from "
                                    "it (--allow-unread writes them anyway); nothing was written")
                         .arg(registerRanges(unsupplied)));
        return kExitUsage;
    }

    const QStringList writes = configurationWrites(checked, tables);
    if (options.dryRun) {
        printChanges(::dryRun(checked, tables), unsupplied, tables);
        console::err(QStringLiteral("the load would send %1 and :SU#")
                         .arg(writes.isEmpty() ? QStringLiteral("no writes")
                                               : QStringLiteral("%1 writes (registers %2)")
                                                     .arg(writes.size())
                                                     .arg(registerRanges(writtenRegisters(writes)))));
        return kExitOk;
    }

    WriteOutcome outcome;
    WriteWatch watch(session.link());
    QObject::connect(&watch, &WriteWatch::finished, [&outcome](const WriteOutcome &o) { outcome = o; });
    const SequenceResult written
        = session.run([&](DeviceLink &link) { watch.start([&] { startConfigurationWrite(link, checked); }); },
            QStringLiteral("load"));
    journalWrite(session.link(), {QStringLiteral("load"), {journalFile(path, contents)}, {}}, outcome);
    if (outcome.complete() && written.complete())
        return kExitOk;
    return reportUnfinishedWrite(outcome);
}
