/*
 * Runs a restore in steps driven by its own timer, which a caller starts with startTimer. start()
 * only stores the source and enters kRead. stepRead queues a full read, waits for the link to stop
 * running, and fails unless the tracker saw an answer to every register read. Otherwise it builds
 * the plan with planRestore and waits in kAwaitConfirmation, where setOtherUnit can plan again.
 * confirm() hands the plan to ConfigRestore, and stepRestoring ticks it until it is verified or
 * fails. restoreEnded works out from the tracker what the controller confirmed, fail() and
 * journal() report it, and finished signals the end.
 */
#include "firmware/backuprestore.h"

#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "files/jobjournal.h"
#include "files/journal.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <QCoreApplication>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("BackupRestore", source);
}

} // namespace

BackupRestore::BackupRestore(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_restore(link)
    , m_tracker(link)
{
    m_timer.setInterval(kTickInterval);
    connect(&m_timer, &QTimer::timeout, this, &BackupRestore::tick);
    // ConfigRestore's own step changes are passed on only while restoring.
    connect(&m_restore, &ConfigRestore::stepChanged, this, [this] {
        if (m_step == kRestoring)
            emit stepChanged(m_step);
    });
    connect(&m_link, &DeviceLink::commandAnswered, this, [this] { m_silentInRow = 0; });
    connect(&m_link, &DeviceLink::commandUnanswered, this, [this] {
        // Only during the read: after kGiveUpAfterSilent unanswered commands in a row, the
        // sequence is abandoned. The link then stops running, and stepRead reports the silent
        // registers as ReadIncomplete.
        if (m_step != kRead || ++m_silentInRow < kGiveUpAfterSilent)
            return;
        m_gaveUp = true;
        m_link.abandonSequence();
    });
}

void BackupRestore::start(const RestoreSource &source, bool otherUnit)
{
    m_source = source;
    // The plan is emptied, but otherUnit is kept because stepRead passes it to planRestore.
    m_plan = RestorePlan {};
    m_plan.otherUnit = otherUnit;
    m_outcome = RestoreOutcome {};
    m_outcome.configPath = source.configPath;
    m_outcome.logoPath = source.logoPath;
    m_outcome.otherUnit = otherUnit;
    // setStep clears m_started, so the first tick in kRead queues the read.
    setStep(kRead);
}

// Outside kAwaitConfirmation the flag is only stored. While waiting for confirmation, the plan is
// rebuilt from the tables already read, without reading again.
void BackupRestore::setOtherUnit(bool otherUnit)
{
    m_outcome.otherUnit = otherUnit;
    m_plan.otherUnit = otherUnit;
    if (m_step != kAwaitConfirmation)
        return;
    m_plan = planRestore(m_link.tables, m_source, otherUnit);
    emit planReady();
}

bool BackupRestore::confirm()
{
    // Nothing starts unless the plan is waiting for confirmation and not refused.
    if (m_step != kAwaitConfirmation || m_plan.refused())
        return false;
    // The tracker is cleared so that restoreEnded counts only the answers to this run's writes.
    m_tracker.clear();
    m_sinceRestoreTick = std::chrono::milliseconds(0);
    RestoreData data;
    data.registers = m_plan.values;
    data.indexes = m_plan.registers;
    data.logo = m_plan.logo;
    data.stopAtUnconfirmedWrite = true;
    setStep(kRestoring);
    m_restore.start(data);
    return true;
}

void BackupRestore::cancel()
{
    // Before any write, cancelling leaves the controller unchanged. A refused plan reports its
    // refusal, and anything else counts as declined.
    if (m_step == kRead || m_step == kAwaitConfirmation) {
        m_timer.stop();
        if (m_step == kRead)
            m_link.abandonSequence();
        if (m_step == kAwaitConfirmation && m_plan.refused())
            fail(RestoreOutcome::Failure::Refused, m_plan.refusal + QLatin1Char(' ') + text("Nothing was written."));
        else
            fail(RestoreOutcome::Failure::Declined, text("The restore was cancelled; nothing was written."));
        return;
    }
    if (m_step != kRestoring)
        return;
    m_timer.stop();
    // The sequence is abandoned before restoreEnded, so what is recorded is only what was answered
    // up to this point. Whether the store command was answered decides between the two failures.
    m_link.abandonSequence();
    restoreEnded();
    fail(m_outcome.stored ? RestoreOutcome::Failure::NoAnswerAfterRestart : RestoreOutcome::Failure::WriteUnconfirmed,
        text("The restore was stopped before it had finished."));
}

void BackupRestore::startTimer()
{
    m_timer.start();
}

void BackupRestore::stopTimer()
{
    m_timer.stop();
}

void BackupRestore::setStep(Step step)
{
    m_step = step;
    m_started = false;
    emit stepChanged(step);
}

void BackupRestore::tick()
{
    if (m_step == kRead)
        stepRead();
    else if (m_step == kRestoring)
        stepRestoring();
}

void BackupRestore::stepRead()
{
    // The first tick only resets the silence counter, the give-up flag and the tracker, then
    // queues the read. The check waits for later ticks.
    if (!m_started) {
        m_started = true;
        m_silentInRow = 0;
        m_gaveUp = false;
        m_tracker.clear();
        ReadAllRam(m_link);
        return;
    }
    if (m_link.isRunning())
        return;
    QList<int> silent;
    for (int i = 0; i < kRegisterCount; ++i) {
        // A register counts as read only if the tracker saw an answer to its own read command.
        if (!m_tracker.answered(commands::MakeReadR(i)))
            silent << i;
    }
    if (!silent.isEmpty()) {
        m_outcome.silentRegisters = silent;
        // When every register was silent the controller is treated as not answering. Otherwise the
        // silent registers are listed in hex.
        fail(RestoreOutcome::Failure::ReadIncomplete,
            silent.size() == kRegisterCount
                ? text("The controller did not answer; nothing was written.")
                : text("The controller did not answer the read of registers %1; nothing was written.")
                      .arg(hexRegisterList(silent)));
        return;
    }
    m_plan = planRestore(m_link.tables, m_source, m_plan.otherUnit);
    setStep(kAwaitConfirmation);
    emit planReady();
}

// The steps that wait for a sequence to end go on as soon as it has; the
// pauses (after the logo, after ":SP#", after ":SR#") and the wait for the
// answer to ":R01#" keep ConfigRestore's own ticks.
bool BackupRestore::restoreWaitsOnEndedSequence() const
{
    switch (m_restore.step()) {
    case ConfigRestore::kWriteLogo:
    case ConfigRestore::kStore:
    case ConfigRestore::kRestart:
    case ConfigRestore::kVerify:
        return !m_link.isRunning();
    case ConfigRestore::kCheckAnswer:
        return m_link.QueuePos == DeviceLink::kIdle;
    default:
        return false;
    }
}

void BackupRestore::stepRestoring()
{
    // The time since ConfigRestore's last tick adds up one timer interval at a time. With a
    // restore interval three times the tick interval, ConfigRestore ticks on every third timer
    // tick, unless a step it waits on has ended sooner.
    m_sinceRestoreTick += kTickInterval;
    if (m_sinceRestoreTick >= m_restoreInterval || restoreWaitsOnEndedSequence()) {
        m_sinceRestoreTick = std::chrono::milliseconds(0);
        m_restore.tick();
    }
    // The end is checked after the tick, so a run that finishes is handled within the same timer
    // tick.
    if (m_restore.step() == ConfigRestore::kVerified) {
        restoreEnded();
        m_link.log.AddLog(text("Restore verified: %1 registers and %2 logo entries read back as written.")
                              .arg(m_plan.registers.size())
                              .arg(m_plan.logo ? ReadBack::kLogoEntries : 0));
        setStep(kFinished);
        journal();
        emit finished(true);
        return;
    }
    if (m_restore.step() != ConfigRestore::kFailed)
        return;
    restoreEnded();
    switch (m_restore.failure()) {
    case ConfigRestore::Failure::WriteUnconfirmed:
        fail(RestoreOutcome::Failure::WriteUnconfirmed,
            m_restore.report() + QLatin1Char(' ') + text("The restore stopped there; restore again to complete it."));
        break;
    case ConfigRestore::Failure::NoAnswer:
        fail(RestoreOutcome::Failure::NoAnswerAfterRestart, m_restore.report());
        break;
    // The differing registers and logo entries are kept only when the read-back did not match.
    default:
        m_outcome.differingRegisters = m_restore.differingRegisters();
        m_outcome.differingLogo = m_restore.differingLogo();
        fail(RestoreOutcome::Failure::NotVerified, m_restore.report());
        break;
    }
}

// What the controller confirmed, from the replies to the writes themselves.
void BackupRestore::restoreEnded()
{
    RegisterTables written;
    // Each write command is rebuilt from the planned values and the tracker is asked whether the
    // controller answered it. The written lists therefore hold only confirmed writes.
    written.RTable = m_plan.values;
    for (int index : m_plan.registers) {
        if (m_tracker.answered(commands::MakeWriteR(written, index)))
            m_outcome.registersWritten << index;
    }
    if (m_plan.logo) {
        written.LTable = *m_plan.logo;
        // Confirmed logo writes are counted over entries 0 to ReadBack::kLogoEntries - 1.
        for (int i = 0; i < ReadBack::kLogoEntries; ++i)
            m_outcome.logoEntriesWritten += m_tracker.answered(commands::MakeWriteL(written, i)) ? 1 : 0;
    }
    m_outcome.stored = m_tracker.answered(QString(commands::kProfileToFlash));
}

void BackupRestore::fail(RestoreOutcome::Failure failure, const QString &detail)
{
    m_outcome.failure = failure;
    m_outcome.detail = detail;
    // The detail is logged before the step changes, so the log holds it even when nothing is
    // journalled.
    m_link.log.AddLog(detail);
    setStep(kFailed);
    // Refused, declined or not read in full: nothing was written, so the
    // controller is as it was and the journal has nothing to record.
    if (failure == RestoreOutcome::Failure::WriteUnconfirmed || failure == RestoreOutcome::Failure::NoAnswerAfterRestart
        || failure == RestoreOutcome::Failure::NotVerified)
        journal();
    emit finished(false);
}

// One journal line for a restore that wrote: the files it came from, the
// registers the controller confirmed, and how it ended. The window and the
// command line both get it from here.
void BackupRestore::journal() const
{
    JournalEntry entry = journalEntryFor(m_link, QStringLiteral("restore"));
    // Only the paths that were given are recorded; an empty logo path is skipped.
    for (const QString &path : {m_outcome.configPath, m_outcome.logoPath}) {
        if (!path.isEmpty())
            entry.files << journalFileOnDisk(path);
    }
    entry.registers = m_outcome.registersWritten;
    // A run that wrote records its confirmed registers whether it succeeded or not. The message is
    // the verified count on success and the failure's detail otherwise.
    entry.outcome = m_outcome.ok() ? JournalEntry::Outcome::Ok : JournalEntry::Outcome::Failed;
    entry.message = m_outcome.ok() ? text("Restore verified: %1 registers and %2 logo entries read back as written.")
                                         .arg(m_plan.registers.size())
                                         .arg(m_plan.logo ? ReadBack::kLogoEntries : 0)
                                   : m_outcome.detail;
    recordInJournal(entry);
}

QString BackupRestore::stepText() const
{
    // Steps other than kRestoring have fixed text or the refusal or failure detail. During
    // kRestoring the text comes from ConfigRestore's step, and any step not named falls to the
    // read-back text.
    switch (m_step) {
    case kRead:
        return text("Reading the controller");
    case kAwaitConfirmation:
        return m_plan.refused() ? m_plan.refusal : text("Check the changes and confirm");
    case kRestoring:
        break;
    case kFinished:
        return text("Restore complete: everything written reads back as in the backup.");
    case kFailed:
        return m_outcome.detail;
    default:
        return {};
    }
    switch (m_restore.step()) {
    case ConfigRestore::kWriteRegisters:
    case ConfigRestore::kWriteLogo:
        return text("Writing registers");
    case ConfigRestore::kLogoDelay:
        return text("Writing the logo");
    case ConfigRestore::kStore:
    case ConfigRestore::kStoreDelay:
        return text("Storing (\":SP#\")");
    case ConfigRestore::kRestart:
    case ConfigRestore::kAwaitRestart:
    case ConfigRestore::kCheckAnswer:
        return text("Restarting the controller (\":SR#\")");
    default:
        return text("Reading back what was written");
    }
}
