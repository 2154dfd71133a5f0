#pragma once

#include "files/backupfiles.h"
#include "firmware/configrestore.h"
#include "firmware/flashrun.h"
#include "link/replytracker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

class DeviceLink;
class ProcessRunner;

// What the wizard asks the person in front of it. The window answers with
// message boxes, the command line from its options, tests from a script.
struct WizardPrompts
{
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString &question)> ask;
    // An information box with an OK button.
    std::function<void(const QString &text)> inform;
    // The open-file dialog for the firmware image; empty when cancelled.
    std::function<QString()> chooseImage;
    // The backup to write after flashing a controller left in its boot
    // loader, suggested is the newest of the unit's; empty when cancelled.
    std::function<QString(const QString &suggested)> chooseBackup;
};

// The firmware update wizard (Form2): reads the controller's registers and
// logo (every one of them must answer), keeps a copy on disk, takes the
// firmware image (refused unless it begins with a vector table for the
// processor read), sends the controller into its processor's ROM boot loader,
// waits for the boot loader's answer, hands the port to bossac (an unlock
// run, then erase, write, boot from flash and verify), waits for the
// restarted controller, and restores and verifies the configuration
// (ConfigRestore).
//
// A step machine in UpdateState, one step per tick(), on top of the link's
// command queue: a step starts a sequence and a later tick watches QueuePos
// to learn that it has ended. The flashing run is asynchronous; the wizard
// waits for it in step 51 while ticks, serial events and repainting go on.
// Questions are asked from inside a tick; ticks that arrive meanwhile are
// dropped, so no step runs twice.
//
// The image is chosen before ":SAMBA#" (step 21): until then the controller
// runs its firmware untouched, and cancelling the dialog ends the run there.
class UpdateWizard : public QObject
{
    Q_OBJECT
public:
    using TextSource = std::function<QString(int16_t id)>;

    static constexpr auto kStepInterval = std::chrono::milliseconds(200);
    static constexpr auto kWaitInterval = std::chrono::milliseconds(1000);
    static constexpr auto kPauseInterval = std::chrono::milliseconds(5000);
    static constexpr int kProbeTicks = 50; // step 4 asks after this many ticks
    static constexpr int kAnswerTicks = 10; // step 7
    static constexpr uint32_t kSam3n2b = 0x29490760;

    // UpdateState values.
    enum Step : int16_t {
        kIdle = 0,
        kReadRegisters = 1,
        kReadLogo = 111,
        kSaveBackup = 2, // every register and logo word answered: the copy on disk
        kChooseImage = 21, // the image, checked against the processor; then ":SAMBA#"
        kEnterBootLoader = 3, // the line switched to the boot loader's
        kProbeBootLoader = 4,
        kProbeForResume = 41, // the controller is silent: is its boot loader there?
        kStartFlashing = 5,
        kFlashing = 51,
        kReconnect = 6,
        kAwaitController = 7,
        // 700 to 12 are ConfigRestore's steps, mirrored here.
        kRestoreRegisters = ConfigRestore::kWriteRegisters,
        kRestoreLogo = ConfigRestore::kWriteLogo,
        kLogoDelay = ConfigRestore::kLogoDelay,
        kStore = ConfigRestore::kStore,
        kStoreDelay = ConfigRestore::kStoreDelay,
        kRestart = ConfigRestore::kRestart,
        kAwaitRestart = ConfigRestore::kAwaitRestart,
        kCheckAnswer = ConfigRestore::kCheckAnswer,
        kVerify = ConfigRestore::kVerify, // every restored register, then the logo, read back
        kFailed = -1,
        kFinished = -2,
    };

    // Why the last run failed, for the command line's exit code.
    enum class Failure {
        None,
        ReadFailed, // a register or logo word did not answer the read
        Cancelled, // the image dialog was cancelled: nothing happened
        BackupFailed, // the copy on disk could not be written
        BossacMissing, // bossac cannot be started
        ImageRefused, // missing, unreadable, empty or too large
        NoBootLoader, // the boot loader did not answer
        FlashFailed, // bossac failed or was stopped
        NoAnswerAfterFlash, // the controller did not come back
        NotVerified, // read back differs from the copy
        ResumeRefused, // a resume that cannot be: no boot loader waiting, or no usable backup
    };

    UpdateWizard(DeviceLink &link, ProcessRunner &runner, TextSource texts, QObject *parent = nullptr);
    ~UpdateWizard() override;

    void setPrompts(WizardPrompts prompts) { m_prompts = std::move(prompts); }
    // The main window's "No Logo Write" box (CheckNoLogo).
    void setNoLogoWrite(std::function<bool()> noLogo) { m_noLogoWrite = std::move(noLogo); }
    // The port name bossac is given; by default the link's own port name.
    void setFlashPort(std::function<QString()> port) { m_flashPort = std::move(port); }
    void setBackupFolder(const QString &folder) { m_backupFolder = folder; }
    // An image chosen before the run (the command line): it is checked
    // before ":SAMBA#" is sent and step 21 does not ask for one.
    void setImage(const QString &path) { m_presetImage = path; }
    // The backup to restore when the controller is found in its boot loader
    // (the command line's --resume): nothing is asked, and a controller
    // that answers is not updated.
    void setResumeBackup(const QString &configPath, const QString &logoPath)
    {
        m_resumeConfig = configPath;
        m_resumeLogo = logoPath;
    }

    // --- the window's events ------------------------------------------------
    void Form_Load();
    void Command2_Click();
    void tick();
    // The interval the steps want between ticks (200, 1000 or 5000 ms).
    std::chrono::milliseconds interval() const { return m_interval; }
    // Drives tick() from a timer at interval() * scale (benchmarks shorten
    // the waits); tests call tick() themselves.
    void startTimer(double scale = 1.0);
    void stopTimer();

    // --- closing --------------------------------------------------------------
    // True while the controller is in its boot loader or being restored:
    // closing then leaves it without firmware or without its configuration.
    bool closeNeedsConfirmation() const;
    // Ends the run where it stands: stops bossac, and leaves the port as the
    // main window expects it (9600 baud, normal mode, open).
    void closeDown();

    // --- the flashing run -----------------------------------------------------
    bool isFlashing() const { return m_flashRun.isRunning(); }
    // Stops bossac; the run then fails as any failed run does.
    void cancelFlashing() { m_flashRun.cancel(); }
    const FlashResult &flashResult() const { return m_flashRun.result(); }

    // --- state shown by the window ------------------------------------------
    QString Label1() const { return m_label1; }
    QString Command2Caption() const { return m_command2Caption; }
    bool Command2Enabled() const { return m_command2Enabled; }
    // The files of the copy on disk, for the window and the log.
    const BackupFiles &backup() const { return m_backup; }
    QString imagePath() const { return m_image; }
    Failure failure() const { return m_failure; }
    QString failureDetail() const { return m_failureDetail; }
    // After a failed comparison: the registers (hex indexes) and logo entries
    // that differ or did not answer.
    QList<int> differingRegisters() const { return m_restore.differingRegisters(); }
    QList<int> differingLogo() const { return m_restore.differingLogo(); }
    // The registers and logo words that did not answer the read before the
    // boot loader (the run stopped there).
    QList<int> silentRegisters() const { return m_silentRegisters; }
    QList<int> silentLogo() const { return m_silentLogo; }
    // The whole update's progress, 0..1: the read, bossac's pages (write,
    // then verify), the restore's writes and logo, the read-back. 1 only once
    // the update is verified.
    double progress() const { return m_progress; }

    int16_t UpdateState = kIdle;
    int16_t TickCount = 0;
    int16_t DelayCount = 0;
    int32_t SavedReg1 = 0;
    std::array<int32_t, 256> SavedRTable {};
    // The logo as read: LTable is overwritten by the read-back.
    std::array<int32_t, 256> SavedLTable {};
    bool Check1 = false; // the flashing trigger: true while a run is on

signals:
    void changed(); // Label1, Command2 or the step
    // A tick moved UpdateState on (benchmarks time the phases by it).
    void stepChanged(int16_t step);
    void intervalChanged(std::chrono::milliseconds interval);
    // Step 6: the window stays above all others from here on.
    void topmostRequested();
    void flashCommandStarted(const QString &commandLine);
    void flashOutputLine(const QString &line);
    void flashProgress(const BossacProgress &progress);
    void progressChanged(double fraction);
    // The run reached "Update Complete" (true) or failed (false).
    void runEnded(bool ok);
    // "Exit" was pressed after a successful run: the window closes.
    void exitClicked();

private:
    void runStep();
    void stepRead();
    void stepReadLogo();
    void stepSaveBackup();
    void stepChooseImage();
    void stepEnterBootLoader();
    void stepProbe();
    void stepProbeForResume();
    void resumeFromBootLoader();
    void stepStartFlashing();
    void stepReconnect();
    void stepAwaitController();
    void stepRestoreRegisters();
    void stepRestore();
    void stepFailed();
    void stepFinished();

    void onFlashFinished(const FlashResult &result);
    void switchToBootLoaderLine();
    void restoreNormalLine();
    void sendSingle(const QString &command);
    void sendProbe();
    bool queueIdle() const;
    bool queueEnded() const;
    bool checkImage(const QString &path);
    void fail(Failure failure, const QString &detail, bool box);
    void setLabel(const QString &text);
    void setCommand2(const QString &caption, bool enabled);
    void setInterval(std::chrono::milliseconds interval);
    bool ask(const QString &question);
    void inform(const QString &text);
    QString text(int16_t id) const { return m_texts(id); }
    QString flashPort() const;
    QString backupHint() const;
    QString silentReport(bool logo) const;
    void updateProgress();
    void setProgress(double fraction);

    DeviceLink &m_link;
    ProcessRunner &m_runner;
    TextSource m_texts;
    FlashRun m_flashRun;
    WizardPrompts m_prompts;
    std::function<bool()> m_noLogoWrite;
    std::function<QString()> m_flashPort;
    QString m_backupFolder;
    QString m_presetImage;
    QString m_resumeConfig;
    QString m_resumeLogo;
    bool m_resumeWithoutLogo = false; // the resumed backup has no logo file
    bool m_restoreOffered = false; // the read-back differed once already
    int m_readSilentInRow = 0; // reads before the first answer that went unanswered; -1 once one answered
    QString m_image;
    QString m_label1;
    QString m_command2Caption;
    bool m_command2Enabled = true;
    std::chrono::milliseconds m_interval = kStepInterval;
    QTimer m_timer;
    double m_timeScale = 1.0;
    bool m_inTick = false;
    bool m_closed = false;
    BackupFiles m_backup;
    Failure m_failure = Failure::None;
    QString m_failureDetail;
    ReplyTracker m_readTracker;
    QList<int> m_silentRegisters;
    QList<int> m_silentLogo;
    ConfigRestore m_restore;
    bool m_inBootLoader = false; // ":SAMBA#" was sent in this run
    bool m_verifyPass = false; // bossac is verifying, no longer writing
    int m_flashPercent = 0;
    double m_progress = 0;
};
