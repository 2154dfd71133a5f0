/*
 * Implements diff and show on configuration files, register by register. readFile loads a file,
 * reports why it cannot be read, and reports each entry it skipped. printComparison prints an
 * optional identity note and then the register lines, returning kExitDiffer when any line differs.
 * The controller form reads all RAM registers as a load does. It marks registers that did not
 * answer so they show as unread, and it gives precedence to kExitNoAnswer over the comparison's
 * result.
 */
#include "cli/commands.h"

#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "files/configcompare.h"
#include "files/configfile.h"

using configcompare::RegisterSource;
using regdescribe::RegisterLine;
using regdescribe::Scope;

namespace {

constexpr int kIdentityRegisters = 2; // 00 and 01, without which nothing read is the controller's

// The file as it stands, without a controller to match; nullopt after saying
// why it cannot be read.
std::optional<RegisterSource> readFile(const QString &path)
{
    const ConfigFile file = loadConfigFile(path);
    if (!file.ok()) {
        console::err(QStringLiteral("%1: %2").arg(path, file.detail));
        return std::nullopt;
    }
    for (const QString &skipped : describeSkipped(file))
        console::err(QStringLiteral("%1: %2").arg(path, skipped));
    return configcompare::fromFile(file);
}

// Prints the comparison; kExitDiffer when a register differs.
int printComparison(const RegisterSource &first, const RegisterSource &second, bool all)
{
    // The note is printed as a line starting with # ahead of the register lines, and only when
    // identityNote returns text.
    if (const QString note = configcompare::identityNote(first.values, second.values); !note.isEmpty())
        console::out(QStringLiteral("# ") + note);
    const QList<RegisterLine> lines = compare(first.values, second.values, all ? Scope::All : Scope::Differences);
    bool differ = false;
    // The loop never stops early, so every line is printed even after the first difference.
    for (const RegisterLine &line : lines) {
        differ = differ || line.differs();
        console::out(configcompare::lineText(line, first, second));
    }
    return differ ? kExitDiffer : kExitOk;
}

} // namespace

int runDiffFiles(const QString &firstPath, const QString &secondPath, bool all)
{
    const auto first = readFile(firstPath);
    // A file that cannot be read is a usage error, and the second file is not read when the first
    // one fails.
    if (!first)
        return kExitUsage;
    const auto second = readFile(secondPath);
    if (!second)
        return kExitUsage;
    return printComparison(*first, *second, all);
}

int runDiffController(CliSession &session, const QString &path, bool all)
{
    const auto file = readFile(path);
    if (!file)
        return kExitUsage;

    // The read a load makes before it writes.
    const SequenceResult read = session.run(ReadAllRam, QStringLiteral("reading"));
    const QList<int> missing = read.notRefreshed(QLatin1Char('R'), kRegisterCount);
    // Only the first missing index is tested, so this assumes an ascending list: missing {1, 40}
    // makes identityMissing true, while {40} leaves it false.
    const bool identityMissing = !missing.isEmpty() && missing.first() < kIdentityRegisters;
    if (read.connectionLost || !read.anyAnswered() || identityMissing) {
        // The register list is printed when reportIncomplete returned kExitOk or when an identity
        // register is missing.
        if (CliSession::reportIncomplete(read) == kExitOk || identityMissing)
            console::err(QStringLiteral("no value came back for registers %1").arg(registerList(missing)));
        return kExitNoAnswer;
    }
    // Every register starts out as answered; those the read did not refresh are then cleared, so
    // fromController can tell them apart.
    std::array<bool, kRegisterCount> answered;
    answered.fill(true);
    for (const int index : missing)
        answered[index] = false;
    const int compared = printComparison(*file, configcompare::fromController(session.link().tables, answered), all);
    // Registers that did not answer show as "--------": the comparison is
    // incomplete, whatever it found.
    if (!missing.isEmpty()) {
        console::err(QStringLiteral("no value came back for registers %1; they are shown as --------")
                         .arg(registerList(missing)));
        // The comparison is still printed, but kExitNoAnswer replaces its kExitDiffer or kExitOk.
        return kExitNoAnswer;
    }
    return compared;
}

int runShow(const QString &path)
{
    const auto file = readFile(path);
    if (!file)
        return kExitUsage;
    // Comparing the file with itself under Scope::All gives one line per register, used here only
    // to list the values.
    for (const RegisterLine &line : compare(file->values, file->values, Scope::All))
        console::out(configcompare::valueLineText(line, *file));
    return kExitOk;
}
