/*
 * Drives the two firmware windows through their widgets with scripted dialogs, a fake process
 * runner and a fake serial port behind a DeviceLink, and checks what each click sends, runs or
 * asks. Form4 builds a bossac command line from its check boxes and chosen image, lets the user
 * edit it, and runs it through the runner, whose finish and print calls stand in for a process
 * ending and writing output. Form2 is the step-by-step update wizard; its close path is checked
 * from a forced wizard state. Two more tests run it against the in-process simulated controller,
 * one with the real bossac when it is installed. Each fixture test opens the fake port first, so
 * every window starts on an open link.
 */
#include "app/stringtable.h"
#include "link/devicelink.h"
#include "sim/firmwareimage.h"
#include "sim/flashport.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/fakeport.h"
#include "support/fakerunner.h"
#include "ui/dialogs.h"
#include "ui/firmwarewindow.h"
#include "ui/flashoutputview.h"
#include "ui/sambawindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers every dialog from its public fields and records what was asked. An open-file dialog
// returns the front of openAnswers while that list has entries, and openAnswer after that. Saves
// always return an empty name. Each filter, message text and question text is appended in order,
// so tests can count and inspect them.
class ScriptedDialogs : public Dialogs
{
public:
    QString openFileName(QWidget *, const QString &filter) override
    {
        filters << filter;
        return openAnswers.isEmpty() ? openAnswer : openAnswers.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &) override { return {}; }
    void message(QWidget *, QMessageBox::Icon, const QString &, const QString &text) override { messages << text; }
    bool question(QWidget *, QMessageBox::Icon, const QString &, const QString &text, bool) override
    {
        questions << text;
        // The same answer is given to every question until a test changes it, whatever default the
        // caller passes in the last argument.
        return questionAnswer;
    }

    bool questionAnswer = false;
    QString openAnswer;
    QStringList openAnswers; // taken first, one a dialog
    QStringList filters;
    QStringList messages;
    QStringList questions;
};

} // namespace

class FirmwareWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto port = std::make_unique<FakePort>();
        // The raw pointer is kept before ownership moves to the link, so tests can still read the
        // port's baud, open state and written bytes.
        fake = port.get();
        link.setPort(std::move(port), QStringLiteral("ttyUSB0"));
        // ASSERT in SetUp ends the test here if the port does not open, so no window is ever built
        // on a closed link.
        ASSERT_TRUE(link.openPort().ok());
    }

    template <typename T>
    T *child(QWidget *window, const char *name)
    {
        // Searches by object name anywhere under the window. EXPECT rather than ASSERT lets this
        // be used inside expressions: a missing widget is reported by its name and null is
        // returned.
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    DeviceLink link;
    FakePort *fake = nullptr;
    FakeRunner runner;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

TEST_F(FirmwareWindowTest, SambaWindowBuildsEditsAndRunsTheCommandLine)
{
    // Passing &runner means each start of the tool is recorded in runner.starts instead of
    // launching a process.
    Form4 window(link, dialogs, {QStringLiteral("Tool"), {}, &runner});
    window.show();
    EXPECT_TRUE(child<QCheckBox>(&window, "CheckErase")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&window, "CheckVerify")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&window, "CheckBoot")->isChecked());
    // Defaults are erase, verify and boot on and lock off; unchecking verify later drops -v from
    // the built line.
    EXPECT_FALSE(child<QCheckBox>(&window, "CheckLock")->isChecked());

    auto *execute = child<QPushButton>(&window, "Command4");
    auto *text1 = child<QLineEdit>(&window, "Text1");
    // Command2 builds the line into Text1. With no image chosen, the file argument is an empty
    // quoted string, and the port name comes from the link, ttyUSB0 here.
    child<QPushButton>(&window, "Command2")->click();
    EXPECT_EQ(text1->text(), QLatin1String(R"(bossac -w -e -u -b -v -U0 -pttyUSB0 "")"));
    execute->click();
    EXPECT_TRUE(runner.starts.isEmpty()) << "no image chosen: nothing runs";

    dialogs.openAnswer = QStringLiteral("/tmp/fw.bin");
    // Command3 opens the image dialog, whose scripted answer lands in Text2 and in the rebuilt
    // line.
    child<QPushButton>(&window, "Command3")->click();
    EXPECT_EQ(dialogs.filters.last(), QLatin1String("Sensor Firmware{*.bin)|*.bin"));
    EXPECT_EQ(child<QLineEdit>(&window, "Text2")->text(), QLatin1String("/tmp/fw.bin"));
    child<QCheckBox>(&window, "CheckVerify")->setChecked(false);
    child<QPushButton>(&window, "Command2")->click();
    EXPECT_EQ(text1->text(), QLatin1String(R"(bossac -w -e -u -b -U0 -pttyUSB0 "/tmp/fw.bin")"));
    // What runs is the edited text of Text1, not a freshly built line, so the appended -i must
    // appear as the last argument.
    text1->setText(text1->text() + QStringLiteral(" -i"));
    execute->click();
    // Execute stays disabled from the click until the last process has finished.
    EXPECT_FALSE(execute->isEnabled());
    // Finishing the first process with exit code 0 leads to a second start, so one Execute runs
    // two processes in turn; the edited arguments belong to the second.
    runner.finish(0);
    ASSERT_EQ(runner.starts.size(), 2);
    EXPECT_EQ(runner.starts[1].arguments.last(), QLatin1String("-i"));
    // Process output goes into the output view, and a bracketed bar with a percentage sets its
    // progress, 50 in this example.
    runner.print("Write 512 bytes to flash\n\r[=====     ] 50% (1/2 pages)");
    EXPECT_TRUE(window.output()->text().contains(QLatin1String("Write 512 bytes to flash")));
    EXPECT_EQ(window.output()->progressValue(), 50);
    // After the second process ends, the window asks for a power cycle, re-enables Execute and
    // leaves the fake port open at 9600 baud.
    runner.finish(0);
    EXPECT_EQ(dialogs.messages, QStringList({"Power Cylce Device"}));
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_TRUE(fake->isOpen());
    EXPECT_EQ(fake->baud, 9600);
}

// Lock and Security cannot simply be flashed over later: the window asks
// first, No being the default, and while bossac runs the buttons that would
// write into its transfer or start another run are disabled.
TEST_F(FirmwareWindowTest, SambaWindowAsksBeforeLockAndSecurityAndHoldsItsButtonsWhileRunning)
{
    Form4 window(link, dialogs, {QStringLiteral("Tool"), {}, &runner});
    window.show();
    dialogs.openAnswer = QStringLiteral("/tmp/fw.bin");
    child<QPushButton>(&window, "Command3")->click();
    child<QCheckBox>(&window, "CheckLock")->setChecked(true);
    child<QCheckBox>(&window, "CheckSecurity")->setChecked(true);
    child<QPushButton>(&window, "Command2")->click();
    auto *execute = child<QPushButton>(&window, "Command4");
    auto *samba = child<QPushButton>(&window, "Command1");

    dialogs.questionAnswer = false;
    execute->click();
    // With No to the first question, no further question is asked, nothing runs and the port stays
    // open.
    ASSERT_EQ(dialogs.questions.size(), 1) << "No to the first question ends it";
    EXPECT_TRUE(dialogs.questions[0].startsWith(QLatin1String("Lock write-protects the flash")));
    EXPECT_TRUE(runner.starts.isEmpty());
    EXPECT_TRUE(fake->isOpen());

    dialogs.questionAnswer = true;
    execute->click();
    // With Yes, this click asks two questions, making three in all; the last one is about the
    // security bit.
    ASSERT_EQ(dialogs.questions.size(), 3);
    EXPECT_TRUE(dialogs.questions[2].contains(QLatin1String("only erasing the whole chip clears the bit")));
    ASSERT_EQ(runner.starts.size(), 1);
    EXPECT_TRUE(runner.starts[0].arguments.contains(QStringLiteral("-s")));
    // While the single run is active, both Execute and the Command1 button are disabled.
    EXPECT_FALSE(execute->isEnabled());
    EXPECT_FALSE(samba->isEnabled());
    runner.finish(0);
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_TRUE(samba->isEnabled());
    // The window wrote nothing to the port in this whole test, although Command1 would write to
    // it.
    EXPECT_TRUE(fake->written.isEmpty()) << "no :SAMBA# during the run";
}

TEST_F(FirmwareWindowTest, SambaModeButtonSendsAndAsksForAPowerCycle)
{
    Form4 window(link, dialogs, {QStringLiteral("Tool"), {}, &runner});
    // The window is never shown; the click alone writes the command to the port as one write and
    // then shows the power-cycle message.
    child<QPushButton>(&window, "Command1")->click();
    ASSERT_EQ(fake->written.size(), 1);
    EXPECT_EQ(fake->written[0], QByteArray(":SAMBA#"));
    EXPECT_EQ(dialogs.messages, QStringList({"Power Cylce Device"}));
}

TEST_F(FirmwareWindowTest, WizardWindowShowsItsTextsAndAsksBeforeClosingInTheBootLoader)
{
    Form2::Setup setup;
    // Text ids are resolved from the built-in string table, and backups go into the fixture's
    // temporary directory.
    setup.texts = [](int16_t id) { return stringtable::BuiltInText(id); };
    setup.runner = &runner;
    setup.backupFolder = dir.path();
    Form2 window(link, dialogs, setup);
    window.show();
    EXPECT_EQ(window.windowTitle(), QLatin1String("Firmware Update"));
    EXPECT_EQ(child<QLabel>(&window, "Label1")->text(), QLatin1String("Press \"OK\" to start"));
    EXPECT_TRUE(child<QLabel>(&window, "Label3")->text().startsWith(QLatin1String("WARNING: Failure")));
    auto *button = child<QPushButton>(&window, "Command2");
    EXPECT_EQ(button->text(), QLatin1String("Start"));
    // Start changes the button to Continue and disables it while the wizard works.
    button->click();
    EXPECT_EQ(button->text(), QLatin1String("Continue"));
    EXPECT_FALSE(button->isEnabled());

    // As if the controller were in its boot loader at 115200 baud.
    window.wizard().UpdateState = UpdateWizard::kProbeBootLoader;
    // 115200 baud and raw receive mode are the link settings that a confirmed close must undo.
    link.setBaudRate(115200);
    link.rx.RawMode = true;
    dialogs.questionAnswer = false;
    // In this state, closing asks one question, and No cancels the close.
    window.close();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(window.isVisible()) << "No keeps the wizard open";
    dialogs.questionAnswer = true;
    // Yes lets the window close, puts the link back to 9600 baud with raw mode off, and keeps the
    // port open.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_FALSE(link.rx.RawMode);
    EXPECT_TRUE(fake->isOpen());
}

// The wizard window on the in-process simulated controller, with the real
// bossac on the terminal the simulator serves: a newcomer can try the whole
// update without hardware.
TEST(FirmwareWindowOnSimulator, UpdateRunsToCompleteWithBossacsOutputShown)
{
    // The update here launches the real bossac, because no runner is set, so the test is skipped
    // without it.
    if (QStandardPaths::findExecutable(QStringLiteral("bossac")).isEmpty())
        GTEST_SKIP() << "bossac is not installed (package bossa-cli)";
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The generated image carries version 246, which the link must read back from the restarted
    // controller at the end.
    file.write(firmwareimage::make(246, 30000));
    file.close();

    DeviceLink link;
    SimOptions options;
    // With this option the simulator restarts after flashing, so the wizard can go on to see the
    // new firmware.
    options.powerCycleAfterFlash = true;
    link.setPort(std::make_unique<SimulatedPort>(options), QString::fromLatin1(kSimulatorPortName));
    ASSERT_TRUE(link.openPort().ok());
    // The link's timer drives its traffic with the simulator while the wizard runs; it is stopped
    // at the end.
    link.startTimer();
    ScriptedDialogs dialogs;
    dialogs.openAnswer = image;
    Form2::Setup setup;
    setup.texts = [](int16_t id) { return stringtable::BuiltInText(id); };
    // bossac is given the port name the simulator serves, looked up from the link each time it is
    // asked for.
    setup.flashPort = [&link] { return bossacPortName(link); };
    setup.backupFolder = dir.filePath(QStringLiteral("backups"));
    setup.timeScale = 0.5; // ":S#" every 500 ms leaves the line quiet long enough for the power cycle
    Form2 window(link, dialogs, setup);
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    auto *label = window.findChild<QLabel *>(QStringLiteral("Label1"));
    // Waits, for up to 150 seconds, until the wizard state goes negative or a failure is reported;
    // the label then tells which one happened.
    ASSERT_TRUE(pumpUntil(
        [&] { return window.wizard().UpdateState < 0 || window.wizard().failure() != UpdateWizard::Failure::None; },
        std::chrono::seconds(150)));
    EXPECT_EQ(label->text(), QLatin1String("Update Complete")) << qPrintable(dialogs.messages.join('\n'));
    EXPECT_EQ(dialogs.filters, QStringList({"Sensor Firmware{*.bin)|*.bin"}));
    EXPECT_TRUE(window.output()->text().contains(QLatin1String("Verify successful")))
        << qPrintable(window.output()->text());
    EXPECT_EQ(window.output()->progressValue(), 100);
    auto *progress = window.findChild<QProgressBar *>(QStringLiteral("UpdateProgress"));
    ASSERT_NE(progress, nullptr);
    // The wizard's own bar must end at its maximum, separate from the output view's 100.
    EXPECT_EQ(progress->value(), progress->maximum()) << "the whole update, verified";
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("LabelBackup"))->text().contains(dir.filePath("backups")));
    // The queued command, run once, fills FirmwareVersion in the link's tables from the restarted
    // controller.
    link.loadQueue({QStringLiteral(":U04#")}, 1);
    ASSERT_TRUE(pumpUntil([&] { return !link.isRunning(); }));
    EXPECT_EQ(link.tables.FirmwareVersion, 246);
    window.close();
    link.stopTimer();
}

// The image is chosen while the controller still runs its firmware: a file
// that is not firmware is refused with its reason and the dialog comes back;
// Cancel there returns to Start, and the controller never saw ":SAMBA#".
TEST(FirmwareWindowOnSimulator, ImageDialogComesBeforeTheBootLoaderAndCancelReturnsToStart)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.bin"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A shell script in place of an image, so the image check refuses it.
    file.write("#!/bin/sh\necho this is not firmware\n");
    file.close();

    DeviceLink link;
    link.setPort(std::make_unique<SimulatedPort>(SimOptions {}), QString::fromLatin1(kSimulatorPortName));
    ASSERT_TRUE(link.openPort().ok());
    QStringList sent;
    // Every logged line is collected, so the test can tell which commands were sent to the
    // controller.
    QObject::connect(&link.log, &MessageLog::lineAdded, &link.log, [&](const QString &line) { sent << line; });
    link.startTimer();
    ScriptedDialogs dialogs;
    // The first dialog returns the script and the second is cancelled with an empty name.
    dialogs.openAnswers = {text, QString()};
    Form2::Setup setup;
    setup.texts = [](int16_t id) { return stringtable::BuiltInText(id); };
    setup.backupFolder = dir.filePath(QStringLiteral("backups"));
    setup.timeScale = 0.25;
    FakeRunner runner;
    // The fake runner records any bossac start; it must stay empty because the wizard never
    // reaches flashing.
    setup.runner = &runner;
    Form2 window(link, dialogs, setup);
    window.show();
    auto *button = window.findChild<QPushButton *>(QStringLiteral("Command2"));
    button->click();
    ASSERT_TRUE(pumpUntil(
        [&] { return window.wizard().failure() == UpdateWizard::Failure::Cancelled; }, std::chrono::seconds(60)));
    ASSERT_TRUE(pumpUntil([&] { return button->isEnabled(); }));
    // Two filters means one dialog for the script and one more after its refusal, where the cancel
    // ended it.
    EXPECT_EQ(dialogs.filters.size(), 2) << "asked again after the refusal, not after the cancel";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QLatin1String("does not begin with a processor vector table")))
        << qPrintable(dialogs.messages[0]);
    EXPECT_EQ(button->text(), QLatin1String("Start"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QLatin1String("Press \"OK\" to start"));
    EXPECT_FALSE(sent.contains(QStringLiteral("[Tx] :SAMBA#")));
    EXPECT_TRUE(sent.contains(QStringLiteral("[Tx] :L7F#"))) << "the whole read came first";
    EXPECT_TRUE(runner.starts.isEmpty());
    EXPECT_FALSE(window.wizard().closeNeedsConfirmation());

    // The controller still runs its firmware and answers.
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // Runs the one queued command to its end; being idle afterwards shows the controller replied.
    ASSERT_TRUE(pumpUntil([&] { return !link.isRunning(); }));
    EXPECT_TRUE(link.isIdle()) << "answered";
    window.close();
    link.stopTimer();
}
