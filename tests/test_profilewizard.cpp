/*
 * Drives ProfileWizard through complete profile changes against a SimulatedPort on a DeviceLink,
 * with time advanced only by the fixture. The wizard reads all registers, asks for a profile file
 * through the Questions callbacks, lists its profiles and writes a backup. It then writes the
 * chosen profile with ":SP#", ":SD#" and ":SR#", polls the restarting controller and reads
 * register 01 back. The callbacks record each dialog, prompt and message, so every test checks the
 * commands the simulator received against what the user saw. Each test calls start() first.
 */
#include "app/stringtable.h"
#include "files/configfile.h"
#include "files/profilewizard.h"
#include "link/devicelink.h"
#include "sim/simulatedport.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using Icon = ProfileWizard::Icon;

namespace {

// Profile 0 is complete and gives coeff_A with a decimal comma. Profile 1 lacks oem. Profile 2 has
// a seven-digit cfg and no coeff_C. Each of the last two therefore drives one failure path.
const QByteArray kProfiles = "[profile_0]\r\n"
                             "name=Nordwind 700\r\n"
                             "cfg=28D00010\r\n"
                             "modelname=QAD70\r\n"
                             "vendorname=NORDWIND\r\n"
                             "oem=02000000\r\n"
                             "filters1=04040404\r\n"
                             "filters2=02020200\r\n"
                             "coeff_A=1,5\r\n"
                             "coeff_B=-0.25\r\n"
                             "coeff_C=1\r\n"
                             "[profile_1]\r\n"
                             "name=No manufacturing data\r\n"
                             "cfg=28D00010\r\n"
                             "modelname=QAD70\r\n"
                             "vendorname=NORDWIND\r\n"
                             "filters1=04040404\r\n"
                             "filters2=02020200\r\n"
                             "coeff_A=1\r\n"
                             "coeff_B=1\r\n"
                             "coeff_C=1\r\n"
                             "[profile_2]\r\n"
                             "name=Broken cfg and no trims\r\n"
                             "cfg=28D0001\r\n"
                             "modelname=QAD70\r\n"
                             "vendorname=NORDWIND\r\n"
                             "oem=02000000\r\n"
                             "filters1=04040404\r\n"
                             "filters2=02020200\r\n"
                             "coeff_A=1\r\n"
                             "coeff_B=1\r\n";

// Profile 0 as the controller receives it.
const QStringList kProfile0Commands {
    ":W0128D00010#",
    ":W0402000000#",
    ":W054E4F5244#", // "NORD"
    ":W0657494E44#", // "WIND"
    ":W0700000000#",
    ":W0800000000#",
    ":W0900000000#",
    ":W0A00000000#",
    ":W0B00000000#",
    ":W0C00000000#",
    ":W0D51414437#", // "QAD7"
    ":W0E30000000#", // "0"
    ":W0F00000000#",
    ":W1A0000803F#", // 1
    ":W1D000080BE#", // -0.25
    ":W1E0000C03F#", // 1.5
    ":W1F04040404#",
    ":W2002020200#",
    ":SP#",
    ":SD#",
    ":SR#",
};

// One dialog as the callbacks record it. titled is always true for prompts, since
// confirmMissingKey has no such argument.
struct Shown
{
    QString text;
    Icon icon;
    bool titled;
};

} // namespace

// The wizard against the simulated controller on a clock the test moves:
// every step is 20 ms of the link's cycle, every tenth step one wizard tick.
class ProfileWizardTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Builds the simulator, opens the link on it, writes the profile file and installs the
    // callbacks. It must run before any wizard call, because wizard stays null until then.
    void start(SimOptions options = {})
    {
        options.turnaround = 0ms; // replies are due at once; the event loop delivers them
        // The simulator's clock reads the fixture's now, so only step() moves its time.
        auto port = std::make_unique<SimulatedPort>(options, [this] { return now; });
        sim = port.get();
        // Recording keeps each received command with its number and whether it was answered, which
        // commandsFrom and the checks rely on.
        sim->setRecording(true);
        link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());

        profilePath = dir.filePath(QStringLiteral("variants.pro"));
        QFile file(profilePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kProfiles);
        file.close();

        ProfileWizard::Questions questions;
        questions.chooseProfileFile = [this] {
            ++fileDialogs;
            return fileAnswer;
        };
        // Every prompt is answered with promptAnswer, which is true unless a test sets it false.
        questions.confirmMissingKey = [this](profilefile::Key, const QString &text, Icon icon) {
            prompts.push_back({text, icon, true});
            return promptAnswer;
        };
        questions.showMessage = [this](const QString &text, Icon icon, bool titled) {
            messages.push_back({text, icon, titled});
        };
        wizard = std::make_unique<ProfileWizard>(link, stringtable::BuiltInText, questions);
        // The backup is the register tables the wizard read, saved as backup-N.cfg with N counting
        // from 1. An empty list, with the error text filled in, tells the wizard the backup
        // failed.
        wizard->setBackupWriter([this](const RegisterTables &read, QString *error) {
            const QString path = dir.filePath(QStringLiteral("backup-%1.cfg").arg(++backups));
            const SaveResult saved = saveConfigFile(path, writeConfigFile(read, false));
            *error = saved.error;
            return saved.ok() ? QStringList {path} : QStringList();
        });
        // Only changes of label1 are appended, so labels holds the sequence of distinct texts
        // shown, without repeats from repeated changed signals.
        QObject::connect(wizard.get(), &ProfileWizard::changed, [this] {
            if (labels.isEmpty() || labels.last() != wizard->label1())
                labels << wizard->label1();
        });
        // Set only after the wizard exists. Tests clear it or point it at another file to change
        // the file dialog's answer.
        fileAnswer = profilePath;
    }

    // Events are processed before link.tick so that replies due at the new time are delivered
    // within the same step.
    void step()
    {
        now += DeviceLink::kTick;
        QCoreApplication::processEvents();
        link.tick();
    }

    // With kTick at 20 ms, each wizard tick follows 200 ms of simulated time.
    void wizardTick()
    {
        for (int i = 0; i < 10; ++i)
            step();
        wizard->tick();
    }

    // Wizard ticks until the state is reached; false after `limit` ticks.
    bool tickUntil(int16_t state, int limit = 200)
    {
        // The default limit of 200 wizard ticks is 2000 link steps, that is 40 s of simulated
        // time.
        for (int i = 0; i < limit && wizard->ProfileState != state; ++i)
            wizardTick();
        return wizard->ProfileState == state;
    }

    // Start, read, choose the file: the list is shown.
    void toProfileList()
    {
        // Start moves the state to kStartRead at once and relabels the button Continue, disabled
        // while the read runs.
        wizard->Command2_Click();
        ASSERT_EQ(wizard->ProfileState, ProfileWizard::kStartRead);
        ASSERT_EQ(wizard->command2Caption(), ProfileWizard::kContinue);
        ASSERT_FALSE(wizard->command2Enabled());
        ASSERT_TRUE(tickUntil(ProfileWizard::kChooseFile));
        // One more tick runs the file dialog and shows the list, leaving the wizard idle.
        wizardTick();
        ASSERT_EQ(wizard->ProfileState, ProfileWizard::kIdle);
    }

    // Recorded commands whose number is first or higher, in the order received.
    QStringList commandsFrom(int first) const
    {
        QStringList out;
        for (const ReceivedCommand &c : sim->record()) {
            if (c.number >= first)
                out << QString::fromLatin1(c.command);
        }
        return out;
    }

    // The number of the last recorded command, or 0 before any, so commandsSoFar() + 1 is the
    // number the next command will receive.
    int commandsSoFar() const { return sim->record().empty() ? 0 : sim->record().back().number; }

    // Counts every recorded register write since the port opened, answered or not.
    int writeCount() const { return int(commandsFrom(0).filter(QRegularExpression(QStringLiteral("^:W"))).size()); }

    SimTime now {0};
    QTemporaryDir dir;
    DeviceLink link;
    SimulatedPort *sim = nullptr;
    std::unique_ptr<ProfileWizard> wizard;
    QString profilePath;
    QString fileAnswer;
    int fileDialogs = 0;
    bool promptAnswer = true;
    std::vector<Shown> prompts;
    std::vector<Shown> messages;
    QStringList labels;
    int backups = 0;
};

TEST_F(ProfileWizardTest, OpensAtStart)
{
    start();
    EXPECT_EQ(wizard->ProfileState, 0);
    EXPECT_EQ(wizard->command2Caption(), 7001);
    EXPECT_TRUE(wizard->command2Enabled());
    EXPECT_EQ(wizard->label1(), QLatin1String("Press \"OK\" to start"));
    wizardTick();
    EXPECT_TRUE(sim->record().empty()) << "nothing is sent before Start";
}

TEST_F(ProfileWizardTest, ListsTheProfilesOfTheChosenFile)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    // label1 moves from the start text to reading and then to the selection prompt. label2 shows
    // the file name without its folder.
    EXPECT_EQ(labels.mid(0, 3), (QStringList {"Press \"OK\" to start", "Reading Current Settings", "Select profile"}));
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(wizard->label2(), QLatin1String("variants.pro"));
    EXPECT_TRUE(wizard->label2Visible());
    EXPECT_EQ(wizard->profiles(), (QStringList {"Nordwind 700", "No manufacturing data", "Broken cfg and no trims"}));
    EXPECT_EQ(wizard->selectedProfile(), -1);
    EXPECT_TRUE(wizard->comboVisible() && wizard->comboEnabled());
    EXPECT_TRUE(wizard->command1Visible() && wizard->command1Enabled());
    EXPECT_TRUE(wizard->command2Enabled());
    // The read begins with register 00 and ends with ":U05#".
    EXPECT_EQ(commandsFrom(0).first(), QLatin1String(":R00#"));
    EXPECT_EQ(commandsFrom(0).last(), QLatin1String(":U05#"));
}

TEST_F(ProfileWizardTest, ContinueWithoutASelectionDoesNothing)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const int before = commandsSoFar();
    // Continue with no profile selected leaves the wizard idle, sends nothing and shows nothing.
    wizard->Command2_Click();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kIdle);
    wizardTick();
    wizardTick();
    EXPECT_EQ(commandsSoFar(), before);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProfileWizardTest, SuccessWritesTheProfileRestartsAndEndsAtExit)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const int firstWrite = commandsSoFar() + 1;
    wizard->selectProfile(0);
    wizard->Command2_Click();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kApply);
    ASSERT_TRUE(tickUntil(ProfileWizard::kSucceeded));
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::Succeeded);
    // The value read back, 0x1000D028, is the profile's cfg 28D00010 with its bytes taken lowest
    // first.
    EXPECT_EQ(wizard->ProfileCfg, 0x1000D028);

    const QStringList sent = commandsFrom(firstWrite);
    ASSERT_GE(sent.size(), 23);
    EXPECT_EQ(sent.mid(0, 21), kProfile0Commands);
    // Silent while it restarts: polled with ":S#" until it answers, then
    // register 01 is read back.
    EXPECT_EQ(sent.at(sent.size() - 1), QLatin1String(":R01#"));
    // Everything between the 21 profile commands and the final read-back is polling.
    const QStringList polls = sent.mid(21, sent.size() - 22);
    ASSERT_GE(polls.size(), 2);
    EXPECT_EQ(polls, QStringList(polls.size(), QStringLiteral(":S#")));
    // Record positions count from 0 and command numbers from 1, so position firstWrite + 20 is the
    // first ":S#", sent while the controller restarts.
    EXPECT_FALSE(sim->record()[firstWrite + 21 - 1].answered) << "the first poll falls into the restart";
    EXPECT_TRUE(sim->record().back().answered);

    EXPECT_TRUE(labels.contains(QLatin1String("Writing Settings")));
    EXPECT_TRUE(labels.contains(QLatin1String("Forcing Device Reset")));
    EXPECT_EQ(wizard->label1(), QLatin1String("Update Complete"));
    EXPECT_EQ(link.progress.barFraction(), 1.0);
    EXPECT_FALSE(wizard->comboEnabled());
    EXPECT_FALSE(wizard->command1Enabled());
    // One more tick turns the button into Exit. Pressing it then emits exitRequested exactly once.
    wizardTick();
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kExit);
    EXPECT_TRUE(wizard->command2Enabled());
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kSucceeded);

    int exits = 0;
    QObject::connect(wizard.get(), &ProfileWizard::exitRequested, [&] { ++exits; });
    wizard->Command2_Click();
    EXPECT_EQ(exits, 1);
}

TEST_F(ProfileWizardTest, BackupHoldsTheConfigurationBeforeTheChange)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    // The snapshot is taken after the read and before any write, which is the state the backup
    // must hold.
    const RegisterTables before = link.tables;
    QStringList logged;
    QObject::connect(wizard.get(), &ProfileWizard::logLine, [&](const QString &line) { logged << line; });
    wizard->selectProfile(0);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kSucceeded));

    ASSERT_EQ(backups, 1);
    EXPECT_EQ(wizard->backupPaths(), QStringList {dir.filePath(QStringLiteral("backup-1.cfg"))});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0],
        QStringLiteral("Backed up before the profile change: %1")
            .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("backup-1.cfg")))));

    // Read against the controller as it was, the file gives back the old
    // register values, the old product configuration and names included.
    QFile file(wizard->backupPaths().value(0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    // Register 01 appears as "R 1" with its value before the change, bytes lowest first.
    EXPECT_TRUE(contents.contains("\r\nR 1 2AD00010\r\n")) << "the product configuration before the change";
    const ConfigFile backup = parseConfigFile(contents, before);
    ASSERT_TRUE(backup.ok()) << backup.detail.toStdString();
    RegisterTables restored;
    applyConfigFile(backup, restored);
    // The file is parsed against the old tables and applied to empty ones. Every register from 02
    // up that it holds must come back with its old value.
    for (int i = 2; i < 256; ++i) {
        if (backup.values[i]) {
            EXPECT_EQ(restored.RTable[i], before.RTable[i]) << i;
        }
    }
    EXPECT_NE(link.tables.RTable[1], before.RTable[1]) << "the controller did change";
}

TEST_F(ProfileWizardTest, ReadBackMismatchEndsAtStartWithTheFailureMessage)
{
    SimOptions options;
    // keepProductConfig leaves register 01 unchanged, so the read-back 0x1000D02A differs from the
    // written 0x1000D028.
    options.keepProductConfig = true;
    start(options);
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    wizard->selectProfile(0);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kAbandoned));
    EXPECT_EQ(commandsFrom(0).last(), QLatin1String(":R01#"));
    EXPECT_EQ(link.tables.RTable[1], 0x1000D02A);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::ReadBackMismatch);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QLatin1String("Profile change failed. Ensure correct profile was selected."));
    EXPECT_EQ(messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(messages[0].titled);
    wizardTick();
    // After the message, one more tick returns the wizard to idle with the Start caption and start
    // text.
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kIdle);
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
    EXPECT_EQ(wizard->label1(), QLatin1String("Press \"OK\" to start"));
}

TEST_F(ProfileWizardTest, ReadBackTimeOutEndsAtStartWithTheFailureMessage)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    wizard->selectProfile(0);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kReadBack));
    // The controller's answer to ":R01#" never reaches the link.
    for (int i = 0; i <= DeviceLink::kTimeoutTicks; ++i)
        link.tick();
    // kTimeoutTicks + 1 link ticks without processEvents let the read-back time out, putting the
    // queue into kFailed before the wizard looks.
    ASSERT_EQ(link.QueuePos, DeviceLink::kFailed);
    wizard->tick();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kAbandoned);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::ReadBackTimedOut);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QLatin1String("Profile change failed. Ensure correct profile was selected."));
    EXPECT_EQ(messages[0].icon, Icon::Exclamation);
    wizard->tick();
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
}

TEST_F(ProfileWizardTest, DeviceReadTimeOutShowsThePlainFailureMessage)
{
    SimOptions options;
    options.dropLetters = "U"; // the read's last command, ":U05#", goes unanswered
    start(options);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kIdle));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QLatin1String("Profile change failed. Ensure correct profile was selected."));
    // A failed read shows the message untitled and without an icon, unlike the failures after a
    // profile is chosen.
    EXPECT_EQ(messages[0].icon, Icon::None);
    EXPECT_FALSE(messages[0].titled);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::ReadTimedOut);
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
    // The run ends before any file dialog or backup.
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(backups, 0);
}

TEST_F(ProfileWizardTest, SilentRegistersStopTheChangeBeforeAnyWrite)
{
    SimOptions options;
    options.dropEvery = 100; // ":R63#" and ":RC7#" go unanswered; the read still ends normally
    start(options);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kIdle));
    ASSERT_EQ(messages.size(), 1u);
    // The read starts at ":R00#", so the 100th and 200th commands are registers 0x63 (99) and 0xC7
    // (199), the two that stay silent.
    EXPECT_TRUE(messages[0].text.startsWith(QLatin1String("2 of the 256 registers did not answer")))
        << messages[0].text.toStdString();
    EXPECT_EQ(fileDialogs, 0);
    // Silent registers stop the change before the file dialog, so no write is ever sent.
    EXPECT_EQ(writeCount(), 0);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::ReadIncomplete);
}

TEST_F(ProfileWizardTest, CancelOnAMissingKeyPromptWritesNothing)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    promptAnswer = false;
    // Profile 1 lacks oem, so exactly one prompt comes. Cancel ends the change before the backup
    // and before any write.
    wizard->selectProfile(1);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kIdle));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text,
        QLatin1String(
            "Manufacturing data [OEM] missing from profile. Please update manually or press Cancel to abort."));
    EXPECT_EQ(prompts[0].icon, Icon::Exclamation);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(writeCount(), 0);
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::Cancelled);
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
    EXPECT_FALSE(wizard->label2Visible());
}

TEST_F(ProfileWizardTest, OkOnAMissingKeyPromptWritesZeroForIt)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const int firstWrite = commandsSoFar() + 1;
    wizard->selectProfile(1);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kSucceeded));
    ASSERT_EQ(prompts.size(), 1u);
    // Writes start at register 01, so entry 1 is register 04, the oem, written as zeros after OK.
    EXPECT_EQ(commandsFrom(firstWrite).at(1), QLatin1String(":W0400000000#"));
}

TEST_F(ProfileWizardTest, BrokenCfgPromptsForTheOtherKeysFirstThenFails)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    // Profile 2 lacks coeff_C and has only seven cfg digits. The coeff_C prompt comes first, and
    // after OK the unusable cfg fails the change before the backup.
    wizard->selectProfile(2);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kIdle));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].text.startsWith(QLatin1String("Trim C [coeff_C] missing")));
    EXPECT_EQ(prompts[0].icon, Icon::Stop);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QLatin1String("Profile change failed. Ensure correct profile was selected."));
    EXPECT_EQ(messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(messages[0].titled);
    EXPECT_EQ(writeCount(), 0);
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::NoCfg);
}

TEST_F(ProfileWizardTest, ContinueAgainWhileWritingRefillsTheQueue)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const int firstWrite = commandsSoFar() + 1;
    wizard->selectProfile(0);
    wizard->Command2_Click();
    // After one wizard tick the queue is still sending, with fewer than 21 writes out. Continue
    // stays enabled while the profile list is disabled.
    wizardTick();
    ASSERT_EQ(wizard->ProfileState, ProfileWizard::kRestarting);
    ASSERT_TRUE(link.isRunning());
    ASSERT_LT(writeCount(), 21);
    EXPECT_TRUE(wizard->command2Enabled());
    EXPECT_FALSE(wizard->comboEnabled());
    // selectProfile on the disabled list is ignored, so profile 0 stays selected.
    wizard->selectProfile(2); // the disabled list keeps its selection
    EXPECT_EQ(wizard->selectedProfile(), 0);

    // Continue again returns to kApply, and the queue starts over from its first write.
    wizard->Command2_Click();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kApply);
    const int writtenBefore = int(commandsFrom(firstWrite).size());
    wizardTick();
    ASSERT_TRUE(tickUntil(ProfileWizard::kSucceeded));
    const QStringList sent = commandsFrom(firstWrite);
    // Searching from index 1 skips the first run's register 01 write and finds the restart.
    const int restartAt = int(sent.indexOf(QStringLiteral(":W0128D00010#"), 1));
    ASSERT_GT(restartAt, 0) << "the queue starts again from its first write";
    // The single wizard tick above runs ten link steps, so at most ten more commands may come
    // before the restart.
    EXPECT_LE(restartAt, writtenBefore + 10);
    EXPECT_EQ(sent.mid(restartAt, 21), kProfile0Commands);
    EXPECT_EQ(backups, 1) << "the half-written controller is not backed up";
}

TEST_F(ProfileWizardTest, CancelledFileDialogGoesBackToStart)
{
    start();
    // An empty answer from chooseProfileFile abandons the change.
    fileAnswer.clear();
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kAbandoned));
    EXPECT_EQ(fileDialogs, 1);
    wizardTick();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kIdle);
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
    wizardTick();
    // Idle ticks after that do not open the file dialog again.
    EXPECT_EQ(fileDialogs, 1) << "the dialog does not come back by itself";
}

TEST_F(ProfileWizardTest, AnotherFileCanBeChosenFromTheList)
{
    start();
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const QString other = dir.filePath(QStringLiteral("other.pro"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[profile_0]\nname=Only one\n");
    file.close();
    fileAnswer = other;
    // Command1 reopens the file dialog from the list. The next tick reads the new file, which here
    // has LF lines.
    wizard->Command1_Click();
    EXPECT_EQ(wizard->ProfileState, ProfileWizard::kChooseFile);
    wizardTick();
    EXPECT_EQ(wizard->profiles(), QStringList {QStringLiteral("Only one")});
    EXPECT_EQ(wizard->label2(), QLatin1String("other.pro"));
}

TEST_F(ProfileWizardTest, BackupThatCannotBeWrittenStopsTheChange)
{
    start();
    // Replaces the fixture's writer with one that always fails with the same error text.
    wizard->setBackupWriter([](const RegisterTables &, QString *error) {
        *error = QStringLiteral("disk full");
        return QStringList();
    });
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    wizard->selectProfile(0);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kIdle));
    ASSERT_EQ(messages.size(), 1u);
    // The message ends with the writer's error text, and not a single register write is sent.
    EXPECT_TRUE(messages[0].text.endsWith(QLatin1String("disk full")));
    EXPECT_EQ(writeCount(), 0);
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::BackupFailed);
}

// A write of the profile that the controller does not confirm stops the run
// before ":SP#": nothing is stored, the register and the backup are named,
// and the wizard goes back to "Start" instead of waiting for a restart.
TEST_F(ProfileWizardTest, UnconfirmedWriteStopsBeforeStoringAndNamesTheBackup)
{
    SimOptions options;
    // Every command starting ":W0D", the write of register 0D, goes unanswered.
    options.dropCommands = {QByteArrayLiteral(":W0D")};
    start(options);
    ASSERT_NO_FATAL_FAILURE(toProfileList());
    const int before = commandsSoFar();
    wizard->selectProfile(0);
    wizard->Command2_Click();
    ASSERT_TRUE(tickUntil(ProfileWizard::kAbandoned, 100)) << wizard->label1().toStdString();

    const QStringList sent = commandsFrom(before + 1);
    // The first 18 profile commands are the register writes. The run stops after them, so ":SP#",
    // ":SD#" and ":SR#" are never sent.
    EXPECT_EQ(sent, kProfile0Commands.mid(0, 18)) << "every write, then nothing stored";
    EXPECT_EQ(wizard->outcome(), ProfileWizard::Outcome::WriteUnconfirmed);
    ASSERT_EQ(messages.size(), 1u);
    const QString backup = QDir::toNativeSeparators(dir.filePath(QStringLiteral("backup-1.cfg")));
    // The message names the port, gives the register in decimal (13 for 0D) and gives the backup
    // path in native separators.
    EXPECT_EQ(messages[0].text,
        QStringLiteral("The controller on %1 did not confirm the write of register 13. :SP# and the commands after "
                       "it were not sent, so nothing was stored: the controller runs with the unsaved changes until "
                       "it restarts. The backup written before the change is %2. Start again to complete the "
                       "change.")
            .arg(QLatin1String(kSimulatorPortName), backup));
    EXPECT_EQ(messages[0].icon, Icon::Exclamation);
    wizard->tick();
    EXPECT_EQ(wizard->command2Caption(), ProfileWizard::kStart);
    // resetPolls stays 0 because the run stopped before ":SR#", so the wizard polls for no
    // restart.
    EXPECT_EQ(wizard->resetPolls(), 0) << "no restart is awaited";
}
