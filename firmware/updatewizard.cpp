#include "firmware/updatewizard.h"

#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "files/journal.h"
#include "firmware/imagecheck.h"
#include "firmware/processrunner.h"
#include "firmware/updatejournal.h"
#include "firmware/resumebackup.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

constexpr int16_t kTextStart = 7001;
constexpr int16_t kTextContinue = 7002;
constexpr int16_t kTextReading = 7003;
constexpr int16_t kTextFlashing = 7004;
constexpr int16_t kTextWriting = 7005;
constexpr int16_t kTextComplete = 7007;
constexpr int16_t kTextPressOk = 7008;
constexpr int16_t kTextExit = 7009;
constexpr int16_t kTextFailed = 10000;
constexpr int16_t kTextPowerCycle = 10001;

constexpr int kRegisterReads = 256; // R 00..FF
constexpr int kLogoEntries = 128; // L 00..7F
constexpr uint32_t kSiliconVersionBits = 0x1F;
// A controller that answers nothing is probed for its boot loader this many
// ticks (200 ms each) before the run gives up as it did before.
constexpr int kResumeProbeTicks = 10;
constexpr int kSilentReadsGiveUp = 16;

// Shares of the whole update in the progress bar: the read before flashing,
// bossac's write and verify passes, then the restore and read-back, which
// take about as long as the flashing.
constexpr double kReadShare = 0.10;
constexpr double kWriteShare = 0.30;
constexpr double kFlashVerifyShare = 0.10;
constexpr double kRestoreStart = kReadShare + kWriteShare + kFlashVerifyShare;
// Until the read-back has matched, the bar stays short of full.
constexpr double kBeforeVerified = 0.99;

const QString kSambaCommand = QStringLiteral(":SAMBA#");
const QString kBootLoaderProbe = QStringLiteral("N#"); // no colon: the boot loader's own command
// Back to the monitor's interactive mode. bossac opens with "#" and waits for
// the prompt it answers in that mode; after the probe's "N#" (binary mode)
// no prompt comes and bossac waits out its read time-out (0.1 s) first.
const QString kTerminalMode = QStringLiteral("T#");
const QString kStatusRead = QStringLiteral(":S#");

} // namespace

UpdateWizard::UpdateWizard(DeviceLink &link, ProcessRunner &runner, TextSource texts, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_runner(runner)
    , m_texts(std::move(texts))
    , m_flashRun(runner)
    , m_backupFolder(defaultBackupFolder())
    , m_readTracker(link)
    , m_restore(link)
{
    connect(&m_flashRun, &FlashRun::commandStarted, this, [this](const QString &line) {
        m_link.log.AddLog(QStringLiteral("[bossac] ") + line);
        emit flashCommandStarted(line);
    });
    connect(&m_flashRun, &FlashRun::outputLine, this, [this](const QString &line) {
        // bossac writes every page, then reads every page back: "Verify ..."
        // starts the second pass.
        if (line.startsWith(QLatin1String("Verify ")))
            m_verifyPass = true;
        emit flashOutputLine(line);
    });
    connect(&m_flashRun, &FlashRun::progress, this, [this](const BossacProgress &progress) {
        m_link.SetProgress(progress.percent / 100.0, Progress::Normal);
        m_flashPercent = progress.percent;
        updateProgress();
        emit flashProgress(progress);
    });
    connect(&m_flashRun, &FlashRun::finished, this, &UpdateWizard::onFlashFinished);
    connect(this, &UpdateWizard::runEnded, this,
        [this](bool ok) { recordInJournal(firmwareJournalEntry(*this, m_link, ok)); });
    connect(&m_timer, &QTimer::timeout, this, &UpdateWizard::tick);
    // A controller that answers none of the first reads is not waited for
    // through all 257 (40 s): it may be sitting in its boot loader.
    connect(&m_link, &DeviceLink::commandAnswered, this, [this] { m_readSilentInRow = -1; });
    connect(&m_link, &DeviceLink::commandUnanswered, this, [this] {
        if (UpdateState == kReadLogo && m_readSilentInRow >= 0 && ++m_readSilentInRow >= kSilentReadsGiveUp)
            m_link.abandonSequence();
    });
}

UpdateWizard::~UpdateWizard() = default;

void UpdateWizard::Form_Load()
{
    Check1 = false;
    setLabel(text(kTextPressOk));
    setCommand2(text(kTextStart), true);
    UpdateState = kIdle;
    emit changed();
}

void UpdateWizard::Command2_Click()
{
    if (m_command2Caption == text(kTextStart)) {
        m_failure = Failure::None;
        m_failureDetail.clear();
        m_silentRegisters.clear();
        m_silentLogo.clear();
        m_backup = {};
        m_closed = false;
        m_inBootLoader = false;
        m_restoreOffered = false;
        m_resumeWithoutLogo = false;
        m_verifyPass = false;
        m_flashPercent = 0;
        setProgress(0);
        UpdateState = kReadRegisters;
        setCommand2(text(kTextContinue), false);
    } else if (UpdateState == kFinished) {
        emit exitClicked();
    }
}

void UpdateWizard::startTimer(double scale)
{
    m_timeScale = scale;
    m_timer.start(std::max<int>(1, int(m_interval.count() * m_timeScale)));
}

void UpdateWizard::stopTimer()
{
    m_timer.stop();
}

void UpdateWizard::setInterval(std::chrono::milliseconds interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    if (m_timer.isActive())
        m_timer.setInterval(std::max<int>(1, int(m_interval.count() * m_timeScale)));
    emit intervalChanged(m_interval);
}

void UpdateWizard::tick()
{
    // A question box runs its own event loop; the timer goes on firing
    // meanwhile, and the step that asked must not run again.
    if (m_inTick || m_closed)
        return;
    m_inTick = true;
    ++TickCount;
    const int16_t before = UpdateState;
    runStep();
    updateProgress();
    m_inTick = false;
    if (UpdateState != before)
        emit stepChanged(UpdateState);
}

void UpdateWizard::runStep()
{
    switch (UpdateState) {
    case kReadRegisters:
        stepRead();
        break;
    case kReadLogo:
        stepReadLogo();
        break;
    case kSaveBackup:
        stepSaveBackup();
        break;
    case kChooseImage:
        stepChooseImage();
        break;
    case kEnterBootLoader:
        stepEnterBootLoader();
        break;
    case kProbeBootLoader:
        stepProbe();
        break;
    case kProbeForResume:
        stepProbeForResume();
        break;
    case kStartFlashing:
        stepStartFlashing();
        break;
    case kFlashing:
        if (!Check1) {
            setLabel(text(kTextPowerCycle));
            UpdateState = kReconnect;
        }
        break;
    case kReconnect:
        stepReconnect();
        break;
    case kAwaitController:
        stepAwaitController();
        break;
    case kRestoreRegisters:
        stepRestoreRegisters();
        break;
    case kRestoreLogo:
    case kLogoDelay:
    case kStore:
    case kStoreDelay:
    case kRestart:
    case kAwaitRestart:
    case kCheckAnswer:
    case kVerify:
        stepRestore();
        break;
    case kFailed:
        stepFailed();
        break;
    case kFinished:
        stepFinished();
        break;
    default:
        break;
    }
}

bool UpdateWizard::queueIdle() const
{
    return m_link.QueuePos < 0;
}

bool UpdateWizard::queueEnded() const
{
    return m_link.QueuePos == DeviceLink::kIdle || m_link.QueuePos == DeviceLink::kFailed;
}

void UpdateWizard::sendSingle(const QString &command)
{
    m_link.loadQueue({command}, 1);
}

void UpdateWizard::stepRead()
{
    setLabel(text(kTextReading));
    m_link.tables.U5 = 0;
    m_readTracker.clear();
    m_readSilentInRow = 0;
    ReadAllRam(m_link);
    UpdateState = kReadLogo;
}

// A register that did not answer keeps whatever the table held before (0, or
// another controller's value). Saved and written back after the erase, that
// would replace the controller's own setting, and the read-back would
// compare against the same wrong value: so every register and every logo
// word must answer this read, or the controller is left as it is.
void UpdateWizard::stepReadLogo()
{
    if (!queueEnded())
        return;
    for (int i = 0; i < kRegisterReads; ++i) {
        if (!m_readTracker.answered(commands::MakeReadR(i)))
            m_silentRegisters << i;
    }
    // Not one answer: an earlier update may have left the controller in its
    // boot loader, which answers only at its own rate.
    if (m_silentRegisters.size() == kRegisterReads) {
        switchToBootLoaderLine();
        TickCount = 0;
        UpdateState = kProbeForResume;
        return;
    }
    if (!m_silentRegisters.isEmpty()) {
        fail(Failure::ReadFailed, silentReport(false), true);
        return;
    }
    if (!m_resumeConfig.isEmpty()) {
        fail(Failure::ResumeRefused,
            tr("The controller answers: no earlier update left it in its boot loader. Nothing was changed; update "
               "it without a backup to resume from."),
            true);
        return;
    }
    ReadLogo(m_link);
    UpdateState = kSaveBackup;
}

QString UpdateWizard::silentReport(bool logo) const
{
    if (!logo && m_silentRegisters.size() == kRegisterReads)
        return tr("The controller did not answer the register read.");
    if (logo && m_silentLogo.size() == kLogoEntries)
        return tr("The controller did not answer the logo read.");
    const QString list = hexRegisterList(logo ? m_silentLogo : m_silentRegisters);
    return (logo ? tr("These logo words did not answer the read: %1.")
                 : tr("These registers did not answer the read: %1."))
               .arg(list)
        + QLatin1Char(' ') + tr("Nothing was changed on the controller.");
}

// Everything that could stop the run is checked before ":SAMBA#": once the
// controller is in its boot loader it has no configuration of its own
// until the run has ended.
void UpdateWizard::stepSaveBackup()
{
    if (!queueEnded())
        return;
    for (int i = 0; i < kLogoEntries; ++i) {
        if (!m_readTracker.answered(commands::MakeReadL(i)))
            m_silentLogo << i;
    }
    if (!m_silentLogo.isEmpty()) {
        fail(Failure::ReadFailed, silentReport(true), true);
        return;
    }
    std::copy(m_link.tables.RTable.begin(), m_link.tables.RTable.end(), SavedRTable.begin());
    std::copy(m_link.tables.LTable.begin(), m_link.tables.LTable.end(), SavedLTable.begin());
    SavedReg1 = m_link.tables.RTable[1];

    if (m_runner.locate(kBossacProgram).isEmpty()) {
        fail(Failure::BossacMissing, bossacMissingText(), true);
        return;
    }
    if (!m_presetImage.isEmpty() && !checkImage(m_presetImage)) {
        fail(Failure::ImageRefused, m_failureDetail, true);
        return;
    }
    m_backup = writeBackupFiles(m_link.tables, true, QDateTime::currentDateTime(), m_backupFolder);
    if (!m_backup.ok()) {
        fail(Failure::BackupFailed, m_backup.error + QLatin1Char(' ') + tr("The controller was left as it is."), true);
        return;
    }
    m_link.log.AddLog(tr("Backup of the configuration: %1").arg(m_backup.configPath));
    m_link.log.AddLog(tr("Backup of the logo: %1").arg(m_backup.logoPath));
    UpdateState = kChooseImage;
    emit changed();
}

bool UpdateWizard::checkImage(const QString &path)
{
    const ImageCheck check = checkFirmwareImageFor(path, uint32_t(m_link.tables.U5));
    if (!check.ok()) {
        m_failureDetail = check.error;
        return false;
    }
    return true;
}

// The controller still runs its firmware: a cancelled dialog ends the run
// with nothing changed, and a refused image is named and another one asked
// for.
void UpdateWizard::stepChooseImage()
{
    QString path = m_presetImage;
    if (path.isEmpty()) {
        path = m_prompts.chooseImage ? m_prompts.chooseImage() : QString();
        if (path.isEmpty()) {
            m_failure = Failure::Cancelled;
            m_failureDetail = tr("No firmware image was chosen; the controller was left as it is.");
            setLabel(text(kTextPressOk));
            UpdateState = kFailed;
            return;
        }
        if (!checkImage(path)) {
            inform(m_failureDetail);
            return; // the dialog opens again on the next tick
        }
    }
    m_image = path;
    m_link.log.AddLog(tr("Firmware image: %1").arg(m_image));
    m_link.SendMsg(kSambaCommand);
    m_inBootLoader = true;
    UpdateState = kEnterBootLoader;
}

void UpdateWizard::stepEnterBootLoader()
{
    m_link.tables.U5 = int32_t(uint32_t(m_link.tables.U5) & ~kSiliconVersionBits);
    if (uint32_t(m_link.tables.U5) == kSam3n2b)
        setLabel(text(kTextPowerCycle));
    switchToBootLoaderLine();
    TickCount = 0;
    UpdateState = kProbeBootLoader;
}
void UpdateWizard::switchToBootLoaderLine()
{
    m_link.closePort();
    m_link.setBaudRate(kBootLoaderBaud);
    m_link.rx.LineReceived = false;
    m_link.rx.RawMode = true;
    m_link.QueuePos = DeviceLink::kIdle;
    m_link.openPort();
}

void UpdateWizard::restoreNormalLine()
{
    m_link.abandonSequence();
    m_link.rx.RawMode = false;
    m_link.rx.LineReceived = false;
    m_link.closePort();
    m_link.setBaudRate(kControllerBaud);
    m_link.rx.clearBuffer();
    m_link.openPort();
}

void UpdateWizard::sendProbe()
{
    m_link.rx.LineReceived = false;
    sendSingle(kBootLoaderProbe);
}

void UpdateWizard::stepProbe()
{
    if (m_link.rx.LineReceived) {
        m_link.rx.LineReceived = false;
        // Its answer is left on the line: bossac reads and drops whatever
        // waits there when it opens the port.
        m_link.SendMsg(kTerminalMode);
        m_link.rx.RawMode = false;
        m_link.closePort();
        setLabel(text(kTextFlashing));
        UpdateState = kStartFlashing;
    } else if (TickCount > kProbeTicks) {
        if (ask(QStringLiteral("Device not detected, continue to wait?"))) {
            TickCount = 0;
            if (queueIdle())
                sendProbe();
        } else {
            fail(Failure::NoBootLoader, tr("The boot loader did not answer."), true);
        }
    } else if (queueIdle()) {
        sendProbe();
    }
}

void UpdateWizard::stepProbeForResume()
{
    if (m_link.rx.LineReceived) {
        resumeFromBootLoader();
    } else if (TickCount > kResumeProbeTicks) {
        restoreNormalLine();
        if (m_resumeConfig.isEmpty())
            fail(Failure::ReadFailed, silentReport(false), true);
        else
            fail(Failure::ResumeRefused,
                silentReport(false) + QLatin1Char(' ') + tr("Its boot loader did not answer either."), true);
    } else if (queueIdle()) {
        sendProbe();
    }
}

// The controller's configuration is gone with its firmware: the flash is
// written again and a backup takes the place of the read, then the run goes
// on as any update does from the boot loader's answer.
void UpdateWizard::resumeFromBootLoader()
{
    const QString found = tr("The controller does not answer, but its boot loader does: an earlier update did not "
                             "finish.");
    m_link.log.AddLog(found);
    const auto giveUp = [this](const QString &why) {
        restoreNormalLine();
        fail(Failure::ResumeRefused, why, true);
    };
    QString config = m_resumeConfig;
    QString logo = m_resumeLogo;
    if (!config.isEmpty())
        inform(found);
    if (config.isEmpty()) {
        if (!ask(found + QLatin1Char(' ') + tr("Flash a firmware image and then restore a backup?"))) {
            giveUp(found + QLatin1Char(' ') + tr("Nothing was flashed."));
            return;
        }
        config
            = m_prompts.chooseBackup ? m_prompts.chooseBackup(newestBackup(m_backupFolder, m_link.tables)) : QString();
        if (config.isEmpty()) {
            giveUp(found + QLatin1Char(' ') + tr("No backup was chosen; nothing was flashed."));
            return;
        }
        logo = logoBeside(config);
    }
    const ResumeBackup backup = readResumeBackup(config, logo);
    if (!backup.ok()) {
        giveUp(backup.error + QLatin1Char(' ') + tr("Nothing was flashed."));
        return;
    }
    QString image = m_presetImage;
    if (image.isEmpty() && m_prompts.chooseImage)
        image = m_prompts.chooseImage();
    if (image.isEmpty()) {
        giveUp(tr("No firmware image was chosen; nothing was flashed."));
        return;
    }
    // The processor cannot be asked from the boot loader's line here: the
    // image is checked against the largest of the family.
    if (!checkImage(image)) {
        giveUp(m_failureDetail);
        return;
    }
    SavedRTable = backup.registers;
    SavedReg1 = SavedRTable[1];
    m_resumeWithoutLogo = !backup.logo;
    if (backup.logo)
        SavedLTable = *backup.logo;
    m_backup = BackupFiles {config, logo, {}};
    m_image = image;
    m_inBootLoader = true;
    m_link.log.AddLog(tr("Resuming with the backup %1 and the image %2").arg(config, image));
    m_link.rx.LineReceived = false;
    m_link.rx.RawMode = false;
    m_link.closePort();
    setLabel(text(kTextFlashing));
    UpdateState = kStartFlashing;
}

QString UpdateWizard::flashPort() const
{
    return m_flashPort ? m_flashPort() : m_link.portName();
}

void UpdateWizard::stepStartFlashing()
{
    if (m_link.isPortOpen()) {
        m_link.closePort();
        return;
    }
    UpdateState = kFlashing;
    Check1 = true;
    const QString port = flashPort();
    m_flashRun.start({unlockCommand(port), flashCommand(port, m_image)});
}

void UpdateWizard::onFlashFinished(const FlashResult &result)
{
    if (m_closed)
        return;
    if (result.ok()) {
        Check1 = false;
        emit changed();
        return;
    }
    QString detail = result.detail;
    if (!result.lastLines.isEmpty())
        detail += QLatin1Char('\n') + result.lastLines.join(QLatin1Char('\n'));
    m_link.log.AddLog(QStringLiteral("[bossac] ") + result.detail);
    fail(result.outcome == FlashResult::Outcome::NotStarted ? Failure::BossacMissing : Failure::FlashFailed, detail,
        true);
    restoreNormalLine();
}

void UpdateWizard::stepReconnect()
{
    if (!m_link.isPortOpen()) {
        m_link.rx.RawMode = false;
        m_link.setBaudRate(kControllerBaud);
        m_link.openPort();
    }
    sendSingle(kStatusRead);
    emit topmostRequested();
    setInterval(kWaitInterval);
    TickCount = 0;
    UpdateState = kAwaitController;
}

void UpdateWizard::stepAwaitController()
{
    if (m_link.QueuePos == DeviceLink::kIdle) {
        setLabel(text(kTextWriting));
        setInterval(kPauseInterval);
        UpdateState = kRestoreRegisters;
    } else if (TickCount < kAnswerTicks) {
        if (queueIdle())
            sendSingle(kStatusRead);
    } else if (ask(QStringLiteral("Device not detected - continue to wait?"))) {
        TickCount = 0;
        if (queueIdle())
            sendSingle(kStatusRead);
    } else if (ask(QStringLiteral("Try to re-flash device??"))) {
        switchToBootLoaderLine();
        UpdateState = kProbeBootLoader;
        TickCount = 0;
    } else {
        fail(Failure::NoAnswerAfterFlash, tr("The controller did not answer after flashing."), false);
        setLabel(text(kTextFailed) + QLatin1Char('\n') + m_failureDetail);
    }
}

void UpdateWizard::stepRestoreRegisters()
{
    setInterval(kWaitInterval);
    RestoreData data;
    data.registers = SavedRTable;
    if (!(m_noLogoWrite && m_noLogoWrite()) && !m_resumeWithoutLogo)
        data.logo = SavedLTable;
    m_restore.start(data);
    UpdateState = m_restore.step();
}

void UpdateWizard::stepRestore()
{
    m_restore.tick();
    UpdateState = m_restore.step();
    if (UpdateState == ConfigRestore::kVerified) {
        setLabel(text(kTextComplete));
        setCommand2(m_command2Caption, true);
        m_link.SetProgress(100, Progress::Normal);
        UpdateState = kFinished;
        setProgress(1.0);
        m_link.log.AddLog(
            tr("Firmware update verified: every configuration register and the logo read back as saved."));
        emit runEnded(true);
    } else if (UpdateState == ConfigRestore::kFailed && m_restore.failure() == ConfigRestore::Failure::Differs
        && !m_restoreOffered) {
        // The controller answers, so the backup can go in again at once.
        m_restoreOffered = true;
        m_link.log.AddLog(m_restore.report());
        if (ask(m_restore.report() + QLatin1Char('\n')
                + tr("The controller answers, but its registers differ from the backup. Write the backup into it "
                     "again now?"))) {
            UpdateState = kRestoreRegisters;
            return;
        }
        stepRestore();
    } else if (UpdateState == ConfigRestore::kFailed) {
        m_failure = m_restore.failure() == ConfigRestore::Failure::NoAnswer ? Failure::NoAnswerAfterFlash
                                                                            : Failure::NotVerified;
        m_failureDetail = m_restore.report() + QLatin1Char('\n') + backupHint();
        m_link.log.AddLog(m_failureDetail);
        setLabel(text(kTextFailed) + QLatin1Char('\n') + m_failureDetail);
        UpdateState = kFailed;
    }
}

QString UpdateWizard::backupHint() const
{
    if (m_backup.configPath.isEmpty())
        return {};
    QString hint = tr("The saved configuration is in %1").arg(m_backup.configPath);
    if (!m_backup.logoPath.isEmpty())
        hint += QLatin1Char('\n') + tr("and the logo in %1").arg(m_backup.logoPath);
    return hint + QLatin1Char('\n') + tr("Tools > Restore Backup writes them back into the controller.");
}

void UpdateWizard::setProgress(double fraction)
{
    if (fraction == m_progress)
        return;
    m_progress = fraction;
    emit progressChanged(fraction);
}

void UpdateWizard::updateProgress()
{
    const double sequence = queueEnded() ? 1.0 : m_link.progress.barFraction();
    switch (UpdateState) {
    case kReadLogo: // the register read runs
        setProgress(kReadShare * 0.66 * sequence);
        break;
    case kSaveBackup: // the logo read runs
        setProgress(kReadShare * (0.66 + 0.34 * sequence));
        break;
    case kStartFlashing:
    case kFlashing: {
        const double pass = m_flashPercent / 100.0;
        setProgress(
            m_verifyPass ? kReadShare + kWriteShare + kFlashVerifyShare * pass : kReadShare + kWriteShare * pass);
        break;
    }
    case kRestoreLogo:
    case kLogoDelay:
    case kStore:
    case kStoreDelay:
    case kRestart:
    case kAwaitRestart:
    case kCheckAnswer:
    case kVerify:
        setProgress(kRestoreStart + (kBeforeVerified - kRestoreStart) * m_restore.progress());
        break;
    default:
        break;
    }
}

void UpdateWizard::stepFailed()
{
    UpdateState = kIdle;
    Check1 = false;
    setInterval(kStepInterval);
    setCommand2(text(kTextStart), true);
    // The main window expects its controller at 9600 baud in normal mode,
    // whichever step the run failed in.
    if (m_link.rx.RawMode || m_link.baudRate() != kControllerBaud || !m_link.isPortOpen())
        restoreNormalLine();
    emit runEnded(false);
}

void UpdateWizard::stepFinished()
{
    setCommand2(text(kTextExit), true);
}

// Once the controller has left its firmware, its configuration may be only
// in the backup: every failure from then on says where it is and how it gets
// back.
void UpdateWizard::fail(Failure failure, const QString &detail, bool box)
{
    m_failure = failure;
    m_failureDetail = detail;
    if (m_inBootLoader && !m_backup.configPath.isEmpty())
        m_failureDetail += QLatin1Char('\n') + backupHint();
    if (box)
        inform(m_failureDetail.isEmpty() ? text(kTextFailed)
                                         : text(kTextFailed) + QStringLiteral("\n\n") + m_failureDetail);
    UpdateState = kFailed;
    emit changed();
}

bool UpdateWizard::closeNeedsConfirmation() const
{
    switch (UpdateState) {
    case kIdle:
    case kReadRegisters:
    case kReadLogo:
    case kSaveBackup:
    case kChooseImage:
    case kFailed:
    case kFinished:
        return false;
    default:
        return true;
    }
}

void UpdateWizard::closeDown()
{
    m_closed = true;
    m_timer.stop();
    if (m_flashRun.isRunning())
        m_flashRun.cancel();
    if (UpdateState != kIdle && UpdateState != kFailed && UpdateState != kFinished) {
        m_link.abandonSequence();
        // A run closed halfway ends without its own outcome; the journal
        // still records the attempt on the unit.
        recordInJournal(firmwareJournalEntry(*this, m_link, false));
    }
    if (m_link.rx.RawMode || m_link.baudRate() != kControllerBaud || !m_link.isPortOpen())
        restoreNormalLine();
    Check1 = false;
    UpdateState = kIdle;
}

void UpdateWizard::setLabel(const QString &text)
{
    if (text == m_label1)
        return;
    m_label1 = text;
    emit changed();
}

void UpdateWizard::setCommand2(const QString &caption, bool enabled)
{
    m_command2Caption = caption;
    m_command2Enabled = enabled;
    emit changed();
}

bool UpdateWizard::ask(const QString &question)
{
    return m_prompts.ask && m_prompts.ask(question);
}

void UpdateWizard::inform(const QString &text)
{
    if (m_prompts.inform)
        m_prompts.inform(text);
}
