/*
 * Drives the profile change as a state machine that tick() advances. Command2_Click starts a read
 * of all registers. The user then picks a profile file and a profile, and apply() decodes the
 * profile, asks about missing keys, backs up what was read and queues the writes. After the
 * restart the controller is polled until it answers, register 01 is read back and compared with
 * the profile's cfg, and the result goes to the journal. ProfileState holds the current step,
 * m_caption what the main button does, and show() emits changed() so the window can redraw from
 * the m_ fields.
 */
#include "files/profilewizard.h"

#include "device/bulkroutines.h"
#include "device/registermap.h"
#include "device/writeoutcome.h"
#include "files/journal.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Ids handed to the text source for the first label and the failure message.
constexpr int16_t kReadingText = 7003;
constexpr int16_t kWritingText = 7005;
constexpr int16_t kResetText = 7006;
constexpr int16_t kCompleteText = 7007;
constexpr int16_t kPressOkText = 7008;
constexpr int16_t kSelectProfileText = 7021;
constexpr int16_t kFailedText = 10004;

// A register value as people read it: most significant digit first.
QString hex8(int32_t value)
{
    // The cast to unsigned keeps a negative word from printing with a minus; for example, -1 gives
    // FFFFFFFF.
    return QStringLiteral("%1").arg(uint32_t(value), 8, 16, QLatin1Char('0')).toUpper();
}

// The write run's queue: 21 commands and the end mark.
constexpr int kApplyCount = 22;

// Sent while waiting for the controller to answer again after the restart.
const QString kStatusPoll = QStringLiteral(":S#");

} // namespace

ProfileWizard::ProfileWizard(DeviceLink &link, TextSource texts, Questions questions, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_texts(std::move(texts))
    , m_questions(std::move(questions))
{
    // Sets up the start screen, so a new wizard waits for Start.
    Form_Load();
}

void ProfileWizard::Form_Load()
{
    m_caption = kStart;
    m_command2Enabled = true;
    setLabel1(kPressOkText);
    ProfileState = kIdle;
}

void ProfileWizard::tick()
{
    // kIdle, the state that waits for the user, falls to the default case and does nothing. The
    // other states either act once or wait on the link.
    switch (ProfileState) {
    case kStartRead:
        startRead();
        break;
    case kReading:
        // A failed read stops listening for replies and abandons the change. The next tick returns
        // to the start screen.
        if (m_link.QueuePos == DeviceLink::kFailed) {
            disconnect(m_replyWatch);
            fail(Outcome::ReadTimedOut, Icon::None, false);
            ProfileState = kAbandoned;
        } else if (m_link.isIdle()) {
            finishRead();
        }
        break;
    case kChooseFile:
        chooseFile();
        break;
    case kApply:
        apply();
        break;
    case kRestarting:
        restartStep();
        break;
    case kReadBack:
        readBackStep();
        break;
    case kSucceeded:
        // The wizard stays in kSucceeded, so every tick emits changed() again with the Exit
        // caption until the user leaves.
        m_command2Enabled = true;
        m_caption = kExit;
        show();
        break;
    case kAbandoned:
        backToStart();
        break;
    default:
        break;
    }
}

void ProfileWizard::Command2_Click()
{
    switch (m_caption) {
    case kStart:
        ProfileState = kStartRead;
        m_caption = kContinue;
        m_command2Enabled = false;
        show();
        break;
    case kContinue:
        // Continue does nothing while no profile is selected.
        if (m_selected >= 0)
            ProfileState = kApply;
        break;
    case kExit:
        emit exitRequested();
        break;
    default:
        break;
    }
}

void ProfileWizard::Command1_Click()
{
    // Choosing another file is possible only while the caption is Continue.
    if (m_caption == kContinue)
        ProfileState = kChooseFile;
}

void ProfileWizard::selectProfile(int index)
{
    // The list is disabled while a profile is written; it keeps its choice.
    if (!m_comboEnabled)
        return;
    // An index out of range clears the choice to -1 rather than keeping the old one.
    m_selected = index >= 0 && index < m_profiles.size() ? index : -1;
    show();
}

void ProfileWizard::startRead()
{
    setLabel1(kReadingText);
    m_outcome = Outcome::Running;
    m_backupPaths.clear();
    // Every register starts as unanswered; the reply handler marks those that answer.
    m_answered.fill(false);
    // Replies carry their register index, so each tells which RTable entry
    // came from this read; a register that stayed silent would otherwise go
    // into the backup with a value from some earlier read.
    disconnect(m_replyWatch);
    m_replyWatch = connect(&m_link, &DeviceLink::replyDecoded, this, [this](const ReplyEffect &effect) {
        // Only 'R' replies whose index lies inside m_answered count as answers.
        if (effect.letter == QLatin1Char('R') && effect.index >= 0 && effect.index < int(m_answered.size()))
            m_answered[effect.index] = true;
    });
    ProfileState = kReading;
    // The state is set before the read starts, so the next tick already polls the link.
    ReadAllRam(m_link);
}

void ProfileWizard::finishRead()
{
    disconnect(m_replyWatch);
    m_read = m_link.tables;
    // For example, 3 silent registers give "3 of the 256 registers did not answer". A gap stops
    // the change only when a backup function is set; without one, the read is accepted as it is.
    const auto silent = std::count(m_answered.begin(), m_answered.end(), false);
    if (m_backup && silent > 0) {
        m_outcome = Outcome::ReadIncomplete;
        message(QCoreApplication::translate("ProfileWizard",
                    "%1 of the 256 registers did not answer, so no complete backup of the controller could be made. "
                    "Nothing was written.")
                    .arg(silent),
            Icon::Exclamation, true);
        ProfileState = kAbandoned;
        return;
    }
    ProfileState = kChooseFile;
}

void ProfileWizard::chooseFile()
{
    setLabel1(kSelectProfileText);
    m_label2.clear();
    m_label2Visible = true;
    show();
    // Without a file chooser the path is empty, and the wizard abandons as if the dialog had been
    // cancelled.
    const QString path = m_questions.chooseProfileFile ? m_questions.chooseProfileFile() : QString();
    if (path.isEmpty()) {
        // Asking again on every tick would leave no way out but closing the
        // window: a cancelled dialog goes back to "Start".
        abandon(Outcome::NoFileChosen);
        return;
    }
    m_profilePath = path;
    m_label2 = QFileInfo(path).fileName();

    QFile file(path);
    // An unreadable file just leaves the list empty, so no profile can be selected from it.
    m_profiles = file.open(QIODevice::ReadOnly) ? profilefile::profileNames(file.readAll()) : QStringList();
    m_selected = -1;
    // Back to kIdle: the wizard now waits for the user to pick a profile and press Continue.
    ProfileState = kIdle;
    m_command2Enabled = true;
    m_command1Visible = true;
    m_command1Enabled = true;
    m_comboVisible = true;
    m_comboEnabled = true;
    show();
}

void ProfileWizard::apply()
{
    if (m_selected < 0) {
        fail(Outcome::NotSelected);
        abandon(Outcome::NotSelected);
        return;
    }
    // The file is read again here, so the profile and its journal record come from the bytes as
    // they are at this point.
    QFile file(m_profilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        message(QCoreApplication::translate("ProfileWizard", "The profile file %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(m_profilePath), file.errorString()),
            Icon::Exclamation, true);
        abandon(Outcome::FileUnreadable);
        return;
    }
    const QByteArray contents = file.readAll();
    m_profileFile = journalFile(m_profilePath, contents);
    const profilefile::Profile profile = profilefile::readProfile(contents, m_selected);
    // Missing keys are asked about before cfg is checked, so a profile without cfg still prompts
    // for the other keys first.
    if (!askForMissingKeys(profile)) {
        abandon(Outcome::Cancelled);
        return;
    }
    if (!profile.cfg) {
        fail(Outcome::NoCfg);
        abandon(Outcome::NoCfg);
        return;
    }
    // readBackStep later expects this value in register 01.
    ProfileCfg = *profile.cfg;
    // The backup is made after every check and before any write.
    if (!makeBackup()) {
        abandon(Outcome::BackupFailed);
        return;
    }
    startWrites(profile);
}

bool ProfileWizard::askForMissingKeys(const profilefile::Profile &profile)
{
    for (profilefile::Key key : profile.missing) {
        // cfg is never prompted for; apply handles its absence after the prompts.
        if (key == profilefile::Key::Cfg)
            continue;
        const Icon icon
            = profilefile::keyInfo(key).icon == profilefile::PromptIcon::Stop ? Icon::Stop : Icon::Exclamation;
        // Without a confirmation callback, any missing key cancels the change.
        if (!m_questions.confirmMissingKey
            || !m_questions.confirmMissingKey(key, profilefile::missingKeyPrompt(key), icon))
            return false;
    }
    return true;
}

// Once per read: pressing "Continue" again while the profile is written must
// not back up the half-written controller over the first backup.
bool ProfileWizard::makeBackup()
{
    // m_backupPaths is cleared only in startRead, so each read leads to at most one backup.
    if (!m_backup || !m_backupPaths.isEmpty())
        return true;
    QString error;
    const QStringList paths = m_backup(m_read, &error);
    if (paths.isEmpty()) {
        message(QCoreApplication::translate(
                    "ProfileWizard", "The configuration could not be backed up, so the profile was not written: %1")
                    .arg(error),
            Icon::Exclamation, true);
        return false;
    }
    m_backupPaths = paths;
    for (const QString &path : paths)
        emit logLine(QCoreApplication::translate("ProfileWizard", "Backed up before the profile change: %1")
                         .arg(QDir::toNativeSeparators(path)));
    return true;
}

void ProfileWizard::startWrites(const profilefile::Profile &profile)
{
    setLabel1(kWritingText);
    m_resetPolls = 0;
    // The journal records the registers these commands write; the same commands are built again
    // for the queue.
    m_writtenRegisters = writtenRegisters(profilefile::applyCommands(profile, ProfileCfg));
    m_link.loadQueue(profilefile::applyCommands(profile, ProfileCfg), kApplyCount);
    // This sequence number identifies the write run, so restartStep can tell its end apart from
    // that of a later poll.
    m_writeSequence = m_link.sequenceNumber();
    ProfileState = kRestarting;
    m_command1Enabled = false;
    m_comboEnabled = false;
    show();
}

// The controller goes silent after ":SR#", so the write run ends on a
// time-out; it is polled with ":S#" until it answers again.
void ProfileWizard::restartStep()
{
    const SequenceRecord &record = m_link.sequenceRecord();
    // Only a failure of this write run that withheld a store goes to writeUnconfirmed. The
    // time-outs of later polls belong to other runs.
    if (m_link.sequenceNumber() == m_writeSequence && m_link.QueuePos == DeviceLink::kFailed
        && !record.withheldStore().isEmpty()) {
        writeUnconfirmed(record);
        return;
    }
    if (m_link.isIdle()) {
        m_link.loadQueue({commands::MakeReadR(regmap::kProductConfig)}, 2);
        ProfileState = kReadBack;
        return;
    }
    setLabel1(kResetText);
    // Each failed run, including the write run that ends on the restart's time-out, is followed by
    // another ":S#" poll, and m_resetPolls counts them.
    if (m_link.QueuePos == DeviceLink::kFailed) {
        ++m_resetPolls;
        m_link.loadQueue({kStatusPoll}, 1);
    }
}

bool ProfileWizard::writeRunning() const
{
    // True only while this wizard's own write run is still sending.
    return ProfileState == kRestarting && m_link.sequenceNumber() == m_writeSequence && m_link.isRunning();
}

// The run stopped before ":SP#": what the controller took is not stored, and
// the backup of the controller as it was is the way back.
void ProfileWizard::writeUnconfirmed(const SequenceRecord &record)
{
    m_outcome = Outcome::WriteUnconfirmed;
    QString text = describeWithheldStore(record, {}, m_link.portName());
    // The backup is named only when one was written; the first path is the configuration file.
    if (!m_backupPaths.isEmpty())
        text += QLatin1Char(' ')
            + QCoreApplication::translate("ProfileWizard", "The backup written before the change is %1.")
                  .arg(QDir::toNativeSeparators(m_backupPaths.constFirst()));
    text += QLatin1Char(' ') + QCoreApplication::translate("ProfileWizard", "Start again to complete the change.");
    message(text, Icon::Exclamation, true);
    ProfileState = kAbandoned;
}

void ProfileWizard::readBackStep()
{
    // Waits until the read-back run has ended.
    if (m_link.isRunning())
        return;
    if (m_link.QueuePos == DeviceLink::kFailed) {
        journalChange(JournalEntry::Outcome::Failed,
            QCoreApplication::translate("ProfileWizard", "The controller did not answer after the restart."));
        fail(Outcome::ReadBackTimedOut);
        ProfileState = kAbandoned;
        return;
    }
    // Register 01 must read the profile's cfg. If it reads 00000000 where 0000ABCD was expected,
    // the change is journalled as failed with both values.
    if (m_link.tables.RTable[regmap::kProductConfig] != ProfileCfg) {
        journalChange(JournalEntry::Outcome::Failed,
            QCoreApplication::translate(
                "ProfileWizard", "Register 01 reads %1 after the restart, not the profile's %2.")
                .arg(hex8(m_link.tables.RTable[regmap::kProductConfig]), hex8(ProfileCfg)));
        fail(Outcome::ReadBackMismatch);
        ProfileState = kAbandoned;
        return;
    }
    journalChange(JournalEntry::Outcome::Ok, {});
    setLabel1(kCompleteText);
    m_command2Enabled = true;
    // The progress is set to full, since the profile has been written and confirmed.
    m_link.SetProgress(1, Progress::Normal);
    m_outcome = Outcome::Succeeded;
    ProfileState = kSucceeded;
    show();
}

// Once the profile has been written the controller has changed, whatever the
// read-back finds.
void ProfileWizard::journalChange(JournalEntry::Outcome outcome, const QString &problem)
{
    JournalEntry entry = journalEntryFor(m_link, QStringLiteral("profile"));
    entry.files << m_profileFile;
    entry.backups = m_backupPaths;
    entry.registers = m_writtenRegisters;
    entry.outcome = outcome;
    // For example, "Profile 2 (Office), register 01 0000ABCD."; a problem text follows after a
    // space.
    const QString profile = QCoreApplication::translate("ProfileWizard", "Profile %1 (%2), register 01 %3.")
                                .arg(m_selected)
                                .arg(m_profiles.value(m_selected), hex8(ProfileCfg));
    entry.message = problem.isEmpty() ? profile : profile + QLatin1Char(' ') + problem;
    recordInJournal(entry);
}

void ProfileWizard::fail(Outcome outcome, Icon icon, bool titled)
{
    m_outcome = outcome;
    // Every failure shows the same text from the text source, whatever the outcome.
    message(text(kFailedText), icon, titled);
}

void ProfileWizard::message(const QString &text, Icon icon, bool titled)
{
    if (m_questions.showMessage)
        m_questions.showMessage(text, icon, titled);
}

void ProfileWizard::abandon(Outcome outcome)
{
    // Only the state and the controls change here; the next tick's backToStart brings back the
    // start screen.
    m_outcome = outcome;
    ProfileState = kAbandoned;
    m_command1Enabled = false;
    m_comboEnabled = false;
    m_label2Visible = false;
    show();
}

void ProfileWizard::backToStart()
{
    ProfileState = kIdle;
    m_command2Enabled = true;
    m_caption = kStart;
    setLabel1(kPressOkText);
}

QString ProfileWizard::text(int16_t id) const
{
    // Without a text source every label is empty.
    return m_texts ? m_texts(id) : QString();
}

void ProfileWizard::setLabel1(int16_t id)
{
    m_label1 = text(id);
    show();
}

void ProfileWizard::show()
{
    emit changed();
}
