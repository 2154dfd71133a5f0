#include "firmware/updatewizard.h"

#include "device/bulkroutines.h"
#include "device/regclass.h"
#include "firmware/imagecheck.h"
#include "firmware/processrunner.h"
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

constexpr int kLogoEntries = 128;
constexpr uint32_t kSiliconVersionBits = 0x1F;

const QString kSambaCommand = QStringLiteral(":SAMBA#");
const QString kBootLoaderProbe = QStringLiteral("N#"); // no colon: the boot loader's own command
const QString kStatusRead = QStringLiteral(":S#");
const QString kProductConfigRead = QStringLiteral(":R01#");

QString hexIndexes(const QList<int> &indexes)
{
    QStringList names;
    for (int index : indexes)
        names << QStringLiteral("%1").arg(index, 2, 16, QLatin1Char('0')).toUpper();
    return names.join(QStringLiteral(", "));
}

} // namespace

UpdateWizard::UpdateWizard(DeviceLink &link, ProcessRunner &runner, TextSource texts, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_runner(runner)
    , m_texts(std::move(texts))
    , m_flashRun(runner)
    , m_backupFolder(defaultBackupFolder())
{
    connect(&m_flashRun, &FlashRun::commandStarted, this, [this](const QString &line) {
        m_link.log.AddLog(QStringLiteral("[bossac] ") + line);
        emit flashCommandStarted(line);
    });
    connect(&m_flashRun, &FlashRun::outputLine, this, &UpdateWizard::flashOutputLine);
    connect(&m_flashRun, &FlashRun::progress, this, [this](const BossacProgress &progress) {
        m_link.SetProgress(progress.percent / 100.0, Progress::Normal);
        emit flashProgress(progress);
    });
    connect(&m_flashRun, &FlashRun::finished, this, &UpdateWizard::onFlashFinished);
    connect(&m_link, &DeviceLink::replyDecoded, this, [this](const ReplyEffect &effect) {
        if ((UpdateState != kVerify && UpdateState != kVerifyLogo) || effect.index < 0 || effect.index > 255)
            return;
        if (effect.letter == QLatin1Char('R'))
            m_answeredR[effect.index] = true;
        else if (effect.letter == QLatin1Char('L'))
            m_answeredL[effect.index] = true;
    });
    connect(&m_timer, &QTimer::timeout, this, &UpdateWizard::tick);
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
        m_closed = false;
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
    case kEnterBootLoader:
        stepEnterBootLoader();
        break;
    case kChooseImage:
        stepChooseImage();
        break;
    case kProbeBootLoader:
        stepProbe();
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
        stepRestoreLogo();
        break;
    case kLogoDelay:
        if (DelayCount == 0)
            UpdateState = kStore;
        else
            --DelayCount;
        break;
    case kStore:
        stepStore();
        break;
    case kStoreDelay:
        if (DelayCount == 0)
            UpdateState = kRestart;
        else
            --DelayCount;
        break;
    case kRestart:
        stepRestart();
        break;
    case kAwaitRestart:
        stepAwaitRestart();
        break;
    case kCheckAnswer:
        stepCheckAnswer();
        break;
    case kVerify:
        stepVerify();
        break;
    case kVerifyLogo:
        stepVerifyLogo();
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
    ReadAllRam(m_link);
    UpdateState = kReadLogo;
}

void UpdateWizard::stepReadLogo()
{
    if (m_link.QueuePos == DeviceLink::kIdle) {
        ReadLogo(m_link);
        UpdateState = kEnterBootLoader;
    } else if (m_link.QueuePos < 0) {
        fail(Failure::ReadFailed, tr("The controller did not answer the register read."), true);
    }
}

// Everything that could stop the run is checked before ":SAMBA#": once the
// controller is in its boot loader it has no configuration of its own
// until the run has ended.
void UpdateWizard::stepEnterBootLoader()
{
    if (m_link.QueuePos < 0 && m_link.QueuePos != DeviceLink::kIdle) {
        fail(Failure::ReadFailed, tr("The controller did not answer the logo read."), true);
        return;
    }
    if (m_link.QueuePos != DeviceLink::kIdle)
        return;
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
    m_link.SendMsg(kSambaCommand);
    UpdateState = kChooseImage;
    emit changed();
}

bool UpdateWizard::checkImage(const QString &path)
{
    const uint32_t chip = uint32_t(m_link.tables.U5) & ~kSiliconVersionBits;
    const ImageCheck check = checkFirmwareImage(path, flashSizeOfProcessor(chip));
    if (!check.ok()) {
        m_failureDetail = check.error;
        return false;
    }
    return true;
}

void UpdateWizard::stepChooseImage()
{
    QString path = m_presetImage;
    if (path.isEmpty() && m_prompts.chooseImage)
        path = m_prompts.chooseImage();
    if (path.isEmpty())
        return; // the dialog opens again on the next tick
    if (!checkImage(path)) {
        if (!m_presetImage.isEmpty()) {
            fail(Failure::ImageRefused, m_failureDetail, true);
            return;
        }
        // The boot loader keeps waiting; another file may be chosen.
        inform(m_failureDetail);
        return;
    }
    m_image = path;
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
        m_failure = Failure::NoAnswerAfterFlash;
        m_failureDetail = tr("The controller did not answer after flashing.");
        setLabel(text(kTextFailed));
        UpdateState = kFailed;
    }
}

void UpdateWizard::stepRestoreRegisters()
{
    setInterval(kWaitInterval);
    std::copy(SavedRTable.begin(), SavedRTable.end(), m_link.tables.RTable.begin());
    m_link.tables.copyTableToRecord();
    WriteAllCnf(m_link);
    UpdateState = kRestoreLogo;
}

void UpdateWizard::stepRestoreLogo()
{
    if (!queueEnded())
        return;
    m_logoRestored = !(m_noLogoWrite && m_noLogoWrite());
    if (m_logoRestored) {
        std::copy(SavedLTable.begin(), SavedLTable.end(), m_link.tables.LTable.begin());
        WriteLogo(m_link);
        DelayCount = kWriteDelayTicks;
    } else {
        DelayCount = 0;
    }
    UpdateState = kLogoDelay;
}

void UpdateWizard::stepStore()
{
    if (!queueEnded())
        return;
    sendSingle(commands::kProfileToFlash);
    m_link.SetProgress(0, Progress::Normal);
    DelayCount = kWriteDelayTicks;
    UpdateState = kStoreDelay;
}

void UpdateWizard::stepRestart()
{
    if (!queueEnded())
        return;
    TickCount = 0;
    sendSingle(commands::kRestart);
    m_link.SetProgress(0, Progress::Normal);
    UpdateState = kAwaitRestart;
}

void UpdateWizard::stepAwaitRestart()
{
    if (TickCount <= kRestartTicks)
        return;
    sendSingle(kProductConfigRead);
    TickCount = 0;
    UpdateState = kCheckAnswer;
}

void UpdateWizard::stepCheckAnswer()
{
    if (m_link.QueuePos == DeviceLink::kIdle) {
        startVerifyRead();
        UpdateState = kVerify;
    } else if (TickCount < kAnswerTicks) {
        if (queueIdle())
            sendSingle(kProductConfigRead);
    } else {
        m_failure = Failure::NoAnswerAfterFlash;
        m_failureDetail = tr("The controller did not answer after its restart.");
        setLabel(text(kTextFailed));
        UpdateState = kFailed;
    }
}

// Register 01 and every configuration register of the saved device type,
// then the logo when it was written back (two runs: together they are
// longer than the queue). A time-out, a lost write or a value the new
// firmware does not keep all show up as a difference here.
void UpdateWizard::startVerifyRead()
{
    m_answeredR.fill(false);
    m_answeredL.fill(false);
    const uint8_t type = uint8_t(uint32_t(SavedRTable[0]) >> 24);
    QStringList queue {commands::MakeReadR(1)};
    for (int i = 0; i < 256; ++i) {
        if (isConfigRegister(type, i))
            queue << commands::MakeReadR(i);
    }
    m_link.loadQueue(queue, int(queue.size()));
}

void UpdateWizard::startLogoVerifyRead()
{
    QStringList queue;
    for (int i = 0; i < kLogoEntries; ++i)
        queue << commands::MakeReadL(i);
    m_link.loadQueue(queue, int(queue.size()));
}

void UpdateWizard::stepVerify()
{
    if (!queueEnded())
        return;
    if (m_logoRestored) {
        startLogoVerifyRead();
        UpdateState = kVerifyLogo;
        return;
    }
    compareReadBack();
}

void UpdateWizard::stepVerifyLogo()
{
    if (queueEnded())
        compareReadBack();
}

void UpdateWizard::compareReadBack()
{
    const RegisterTables &tables = m_link.tables;
    const uint8_t type = uint8_t(uint32_t(SavedRTable[0]) >> 24);
    m_differingRegisters.clear();
    m_differingLogo.clear();
    if (!m_answeredR[1] || tables.RTable[1] != SavedReg1)
        m_differingRegisters << 1;
    for (int i = 0; i < 256; ++i) {
        if (isConfigRegister(type, i) && (!m_answeredR[i] || tables.RTable[i] != SavedRTable[i]))
            m_differingRegisters << i;
    }
    if (m_logoRestored) {
        for (int i = 0; i < kLogoEntries; ++i) {
            if (!m_answeredL[i] || tables.LTable[i] != SavedLTable[i])
                m_differingLogo << i;
        }
    }
    if (m_differingRegisters.isEmpty() && m_differingLogo.isEmpty()) {
        setLabel(text(kTextComplete));
        setCommand2(m_command2Caption, true);
        m_link.SetProgress(100, Progress::Normal);
        UpdateState = kFinished;
        m_link.log.AddLog(
            tr("Firmware update verified: every configuration register and the logo read back as saved."));
        emit runEnded(true);
        return;
    }
    m_failure = Failure::NotVerified;
    m_failureDetail = verifyReport();
    m_link.log.AddLog(m_failureDetail);
    setLabel(text(kTextFailed) + QLatin1Char('\n') + m_failureDetail);
    UpdateState = kFailed;
}

QString UpdateWizard::verifyReport() const
{
    QStringList lines;
    if (!m_differingRegisters.isEmpty())
        lines << tr("Registers that differ from the saved configuration: %1.").arg(hexIndexes(m_differingRegisters));
    if (!m_differingLogo.isEmpty())
        lines << tr("Logo entries that differ: %1.").arg(hexIndexes(m_differingLogo));
    lines << tr("The saved configuration is in %1").arg(m_backup.configPath);
    if (!m_backup.logoPath.isEmpty())
        lines << tr("and the logo in %1").arg(m_backup.logoPath);
    return lines.join(QLatin1Char('\n'));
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

void UpdateWizard::fail(Failure failure, const QString &detail, bool box)
{
    m_failure = failure;
    m_failureDetail = detail;
    if (box)
        inform(detail.isEmpty() ? text(kTextFailed) : text(kTextFailed) + QStringLiteral("\n\n") + detail);
    UpdateState = kFailed;
    emit changed();
}

bool UpdateWizard::closeNeedsConfirmation() const
{
    switch (UpdateState) {
    case kIdle:
    case kReadRegisters:
    case kReadLogo:
    case kEnterBootLoader:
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
    if (UpdateState != kIdle && UpdateState != kFailed && UpdateState != kFinished)
        m_link.abandonSequence();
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
