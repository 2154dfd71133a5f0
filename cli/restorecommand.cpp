/*
 * Runs the restore command. runRestore starts a BackupRestore job on the session's link and runs a
 * local event loop until the job either reaches the confirmation step with a plan or finishes. At
 * that step, a refused plan or a missing confirmation cancels the job and returns the usage code.
 * Otherwise the plan is printed, the job is confirmed and the loop runs again until it finishes.
 * The outcome becomes the exit code through restoreExitCode.
 */
#include "cli/clisession.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/restoreexit.h"
#include "device/registerlist.h"
#include "firmware/backuprestore.h"
#include "link/codec.h"

#include <QEventLoop>

namespace {

// Prints one stdout line per changed register: index, controller value, backup value. The summary
// and the skipped registers go to stderr. toUpper runs before the two values are filled in, so
// only the index is uppercased; index 10 prints as "0A".
void printPlan(const RestorePlan &plan)
{
    for (const RestoreChange &change : plan.changes) {
        QString line = QStringLiteral("%1 %2 %3")
                           .arg(change.index, 2, 16, QLatin1Char('0'))
                           .toUpper()
                           .arg(codec::HexLong(change.controller), codec::HexLong(change.backup));
        if (!change.name.isEmpty())
            line += QLatin1Char(' ') + change.name;
        console::out(line);
    }
    console::err(QStringLiteral("the restore writes %1 registers (%2 of them change)%3, then :SP# and :SR#, and "
                                "reads everything written back")
                     .arg(plan.registers.size())
                     .arg(plan.changes.size())
                     .arg(!plan.logo ? QString() : QStringLiteral(" and %1 logo entries").arg(ReadBack::kLogoEntries)));
    if (!plan.keptOwn.isEmpty())
        console::err(QStringLiteral("the unit's own registers %1 are not written (--other-unit)")
                         .arg(hexRegisterList(plan.keptOwn)));
    if (!plan.notInFile.isEmpty())
        console::err(QStringLiteral("the file does not hold registers %1; they are not written")
                         .arg(hexRegisterList(plan.notInFile)));
}

// --yes skips the prompt. Without a terminal on stdin there is nobody to ask, so the restore is
// refused rather than left waiting on input.
bool confirmed(const RestoreOptions &options)
{
    if (options.yes)
        return true;
    if (!console::stdinIsTerminal()) {
        console::err(QStringLiteral("no terminal to ask on and no --yes; nothing was written"));
        return false;
    }
    if (console::askYesNo(QStringLiteral("Write the backup into the controller?")))
        return true;
    console::err(QStringLiteral("not confirmed; nothing was written"));
    return false;
}

} // namespace

// Reads the files only to check them. A source that is not ok prints its error and gives the usage
// code, and nothing is sent.
int checkRestoreArguments(const RestoreOptions &options)
{
    const RestoreSource source = readRestoreSource(options.config, options.logo);
    if (source.ok())
        return kExitOk;
    console::err(source.error);
    return kExitUsage;
}

int runRestore(CliSession &session, const RestoreOptions &options)
{
    BackupRestore job(session.link());
    QEventLoop loop;
    // Both planReady and finished end the loop, so the first exec returns at the confirmation step
    // or when the job ended before reaching it.
    QObject::connect(&job, &BackupRestore::planReady, &loop, &QEventLoop::quit);
    QObject::connect(&job, &BackupRestore::finished, &loop, &QEventLoop::quit);
    QString shown;
    // Prints each new step text once while the job is busy. Repeats are skipped, and so is the
    // confirmation step, which is handled after the loop.
    QObject::connect(&job, &BackupRestore::stepChanged, &job, [&] {
        if (job.isBusy() && job.step() != BackupRestore::kAwaitConfirmation && job.stepText() != shown)
            console::err(shown = job.stepText());
    });

    job.start(readRestoreSource(options.config, options.logo), options.otherUnit);
    job.startTimer();
    loop.exec();
    // A job that finished early never reaches this step, so its outcome is reported directly
    // below.
    if (job.step() == BackupRestore::kAwaitConfirmation) {
        const RestorePlan &plan = job.plan();
        if (plan.refused()) {
            console::err(plan.refusal);
            console::err(QStringLiteral("nothing was written (--other-unit writes a backup of another unit, leaving "
                                        "the unit's own registers alone)"));
            job.cancel();
            return kExitUsage;
        }
        printPlan(plan);
        if (!confirmed(options)) {
            job.cancel();
            return kExitUsage;
        }
        job.confirm();
        // Runs the loop again, now until finished, since planReady has already fired.
        loop.exec();
    }
    job.stopTimer();

    const RestoreOutcome &outcome = job.outcome();
    if (outcome.ok()) {
        console::out(
            QStringLiteral("Restore complete: %1 registers%2 written and read back as in the backup")
                .arg(outcome.registersWritten.size())
                .arg(outcome.logoEntriesWritten ? QStringLiteral(" and %1 logo entries").arg(outcome.logoEntriesWritten)
                                                : QString()));
        return kExitOk;
    }
    console::err(outcome.detail);
    // A failed outcome's detail goes to stderr, and its failure kind picks the exit code.
    return restoreExitCode(outcome.failure);
}
