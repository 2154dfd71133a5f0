/*
 * Drives UpdateWizard, ConfigRestore and LowLevelFlash against a fake serial port and a fake
 * bossac runner. ControllerWithBootLoader answers each command written to the port from its
 * register and logo tables, and after ":SAMBA#" it behaves as the boot loader instead. The
 * fixture's step() lets it answer, ticks the wizard, then lets it answer again. The tests walk the
 * wizard through read, backup, image check, boot loader probe, the unlock and flash runs,
 * reconnect, restore, store and read-back, and check each failure path: what was sent, the port's
 * baud and raw mode afterwards, the failure kind, and the prompts shown.
 */
#include "app/stringtable.h"
#include "firmware/lowlevelflash.h"
#include "firmware/updatewizard.h"
#include "link/codec.h"
#include "support/casename.h"
#include "support/notfirmware.h"
#include "support/fakerunner.h"
#include "support/linkfixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The controller on the fake port, with its processor's boot loader: after
// ":SAMBA#" it answers only the boot loader probe, and after a flashing run
// (the test says when) it runs its new firmware with the registers that
// firmware keeps.
class ControllerWithBootLoader
{
public:
    // Register table read and written by ":R" and ":W" commands, and by any letter other than L or
    // U.
    std::array<int32_t, 256> r {};
    // Logo table, read and written by ":L" commands.
    std::array<int32_t, 256> l {};
    bool inBootLoader = false;
    // Cleared to make the boot loader ignore its "N#" probe.
    bool bootLoaderAnswers = true;
    bool silent = false; // no answer at all
    // Returned in the ":U" answer; tests set other values to act as other processors.
    uint32_t chip = 0x289B07E1; // ":U05#": SAM4S2B, silicon version 1
    QSet<int> writesIgnored; // ":W" of these registers change nothing
    QSet<int> logoWritesIgnored;
    QSet<QByteArray> neverAnswered; // these commands get no reply at all
    QSet<int> writesUnanswered; // ":W" of these registers get no reply and change nothing

    // Answers each command written since the last call, once. With nothing new it ticks the link
    // while the link is running, and returns once the link is idle. Commands written while the
    // port is closed, as during a bossac run, are counted as seen but get no answer. The loop is
    // capped at 5000 steps.
    void serve(DeviceLink &link, FakePort &port)
    {
        for (int step = 0; step < 5000; ++step) {
            if (port.written.size() > m_seen) {
                m_seen = port.written.size();
                if (port.isOpen())
                    answer(port, port.written.last());
            } else if (link.isRunning()) {
                link.tick();
            } else {
                return;
            }
        }
    }

    // Bossac has written the image: the processor starts it.
    void restartFromFlash() { inBootLoader = false; }

private:
    // The checks run in order, and the first match wins. Silence comes first, then boot loader
    // mode, where only "N#" gets "\n\r". Next, ":SAMBA#" enters boot loader mode without a reply,
    // four-byte ":Sx#" commands are echoed as "!Sx#", ":S#" gets a zero status, and ":U" gets the
    // chip value. Everything else is a register or logo access.
    void answer(FakePort &port, const QByteArray &command)
    {
        if (silent || neverAnswered.contains(command))
            return;
        if (inBootLoader) {
            if (command == "N#" && bootLoaderAnswers)
                port.receive("\n\r");
            return;
        }
        if (command == ":SAMBA#") {
            inBootLoader = true;
            return;
        }
        if (command.size() == 4 && command.startsWith(":S")) {
            port.receive("!S" + command.mid(2, 1) + "#");
            return;
        }
        if (command == ":S#") {
            port.receive("!S00000000#");
            return;
        }
        // The command letter is at offset 1 and the two hex index digits at 2..3, so ":R1E#" reads
        // register 0x1E.
        const char letter = command.at(1);
        const int index = codec::ParseHexByte(QString::fromLatin1(command.mid(2, 2)));
        // A write is 13 bytes: colon, letter, two index digits, eight value digits and '#', as in
        // ":W1E1E000202#".
        const bool write = command.size() == 13;
        std::array<int32_t, 256> &set = (letter == 'L') ? l : r;
        if (letter == 'U') {
            port.receive("!U05" + codec::HexLong(int32_t(chip)).toLatin1() + "#");
            return;
        }
        // An unanswered write returns before storing, so the register keeps its value and the
        // sender sees no confirmation.
        if (write && letter == 'W' && writesUnanswered.contains(index))
            return;
        if (write) {
            const QSet<int> &ignored = letter == 'L' ? logoWritesIgnored : writesIgnored;
            if (!ignored.contains(index))
                set[index] = codec::ParseHexLong(QString::fromLatin1(command.mid(4, 8)));
        }
        const char replyLetter = letter == 'W' ? 'W' : letter;
        // Every access replies with the table value after any write, so an ignored write answers
        // with the old value and a later read-back shows the difference.
        port.receive(
            "!" + QByteArray(1, replyLetter) + command.mid(2, 2) + codec::HexLong(set[index]).toLatin1() + "#");
    }

    // Count of port writes already answered; serve compares it with port.written to find new
    // commands.
    qsizetype m_seen = 0;
};

QString builtIn(int16_t id)
{
    // Lets the wizard look its texts up in the built-in string table.
    return stringtable::BuiltInText(id);
}

// Little-endian words, as the processor reads its vector table.
QByteArray words(std::initializer_list<uint32_t> values)
{
    QByteArray bytes;
    for (uint32_t value : values) {
        for (int k = 0; k < 4; ++k)
            bytes += char((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

const QString kRestoreHint = QStringLiteral("Tools > Restore Backup writes them back");

} // namespace

// The wizard on a fake port and a fake bossac; the test plays the timers.
class UpdateWizardTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LinkFixture::SetUp());
        // Every register and logo word gets a distinct value ending in its index, so a wrong or
        // missing restore shows up by value.
        for (int i = 0; i < 256; ++i) {
            controller.r[i] = 0x01010000 + i;
            controller.l[i] = 0x0A000000 + i;
        }
        controller.r[0] = 0x00000001; // device type 0
        controller.r[1] = 0x1000D02A;
        // Register 3 supplies the name the backup files start with, checked later as "K-1234_".
        controller.r[3] = 0x4B0004D2; // "K-1234"
        image = dir.filePath(QStringLiteral("fw.bin"));
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A 40000-byte image: a vector table of two words (initial stack and reset handler), then
        // filler.
        file.write(words({0x20004000, 0x00400101}) + QByteArray(40000 - 8, '\x11'));
        file.close();

        wizard.setBackupFolder(dir.filePath(QStringLiteral("backups")));
        wizard.setNoLogoWrite([this] { return noLogo; });
        // The three prompts in order: yes/no questions, answered from answers and false once it is
        // empty; message boxes, recorded; and the file dialog, which takes from chosen, where an
        // empty string means cancelled.
        wizard.setPrompts({
            [this](const QString &q) {
                questions << q;
                return answers.isEmpty() ? false : answers.takeFirst();
            },
            [this](const QString &t) { boxes << t; },
            [this] { return chosen.isEmpty() ? QString() : chosen.takeFirst(); },
        });
        // Snapshots the backup folder when ":SAMBA#" is logged, so tests can prove the backup was
        // on disk before the controller left its firmware.
        QObject::connect(&link.log, &MessageLog::lineAdded, &link.log, [this](const QString &line) {
            logLines << line;
            if (line == QLatin1String("[Tx] :SAMBA#"))
                filesAtSamba = QDir(dir.filePath(QStringLiteral("backups"))).entryList(QDir::Files);
        });
        wizard.Form_Load();
    }

    // One wizard tick after the controller has answered what is on the line.
    void step()
    {
        // Answering before the tick delivers replies to what the last tick sent; answering after
        // it delivers replies to what this tick sent.
        controller.serve(link, *fake);
        wizard.tick();
        controller.serve(link, *fake);
    }

    // Ticks until the wizard is in `state` (at most `limit` ticks).
    bool runUntil(int16_t state, int limit = 400)
    {
        // The state is checked before each step, so an already reached state costs no tick; the
        // final check covers the last step.
        for (int i = 0; i < limit; ++i) {
            if (wizard.UpdateState == state)
                return true;
            step();
        }
        return wizard.UpdateState == state;
    }

    // From "Start" to the flashing run, with the image chosen in step 3.
    void runToFlashing()
    {
        // The image is queued before Start so the file dialog in step 3 finds it.
        chosen << image;
        wizard.Command2_Click();
        ASSERT_TRUE(runUntil(UpdateWizard::kFlashing)) << wizard.UpdateState;
    }

    // bossac's two runs end with these codes.
    void finishFlashing(int unlockCode, int flashCode)
    {
        // The first run is the unlock. Finishing it must start the second, the flash run.
        ASSERT_EQ(runner.starts.size(), 1);
        runner.finish(unlockCode);
        ASSERT_EQ(runner.starts.size(), 2);
        // Only a successful flash makes the fake controller leave the boot loader and answer as
        // firmware again.
        if (flashCode == 0)
            controller.restartFromFlash();
        runner.finish(flashCode);
    }

    QStringList sentFrom(qsizetype first) const { return sent().mid(first); }

    QTemporaryDir dir;
    QString image;
    ControllerWithBootLoader controller;
    FakeRunner runner;
    UpdateWizard wizard {link, runner, builtIn};
    QList<bool> answers;
    QStringList questions;
    QStringList boxes;
    QStringList chosen;
    QStringList filesAtSamba;
    QStringList logLines;
    bool noLogo = false;
};

TEST_F(UpdateWizardTest, LoadShowsStartAndASecondPressCannotRestart)
{
    EXPECT_EQ(wizard.Label1(), QLatin1String("Press \"OK\" to start"));
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
    wizard.Command2_Click();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kReadRegisters);
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Continue"));
    EXPECT_FALSE(wizard.Command2Enabled());
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kReadLogo);
    wizard.Command2_Click();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kReadLogo);
}

// Follows one full successful update and checks the order and content of what was sent in each
// phase.
TEST_F(UpdateWizardTest, SuccessfulUpdateRestoresAndVerifiesEverything)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    const QStringList before = sent();
    // Reads, then ":SAMBA#", then the boot loader probe.
    EXPECT_EQ(before.first(), QLatin1String(":R00#"));
    // Reads come first, the last of them ":L7F#", and ":SAMBA#" must follow them.
    const qsizetype samba = before.indexOf(QStringLiteral(":SAMBA#"));
    ASSERT_GT(samba, 0);
    EXPECT_EQ(before[samba - 1], QLatin1String(":L7F#"));
    EXPECT_EQ(before[samba + 1], QLatin1String("N#"));
    // The monitor goes back to its interactive mode, where bossac's opening
    // "#" gets its prompt at once.
    EXPECT_EQ(before.mid(samba + 2), QStringList({"T#"}));
    // While bossac runs, the port has been switched to 115200 and closed.
    EXPECT_EQ(fake->baud, 115200);
    EXPECT_FALSE(fake->isOpen()) << "bossac gets the port to itself";
    EXPECT_EQ(wizard.Label1(), QLatin1String("Flashing Device"));

    // The copy was on disk before the controller left its firmware.
    const QString configName = QFileInfo(wizard.backup().configPath).fileName();
    const QString logoName = QFileInfo(wizard.backup().logoPath).fileName();
    EXPECT_TRUE(configName.startsWith(QLatin1String("K-1234_")) && configName.endsWith(QLatin1String(".cfg")));
    EXPECT_EQ(filesAtSamba, QStringList({configName, logoName}));
    const qsizetype backupLine = logLines.indexOf("Backup of the configuration: " + wizard.backup().configPath);
    ASSERT_GE(backupLine, 0);
    EXPECT_LT(backupLine, logLines.indexOf(QStringLiteral("[Tx] :SAMBA#")));

    ASSERT_EQ(runner.starts.size(), 1);
    EXPECT_EQ(runner.starts[0].arguments, QStringList({"-u", "-U0", "-pttyFAKE"}));
    // The wizard keeps ticking while bossac runs.
    step();
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kFlashing);
    // An unlock run ending with 1 does not stop the update; the flash run still starts.
    ASSERT_NO_FATAL_FAILURE(finishFlashing(1, 0));
    EXPECT_EQ(runner.starts[1].arguments, QStringList({"-e", "-w", "-b", "-v", "-U0", "-pttyFAKE", image}));

    // The new firmware starts with its defaults: the configuration is gone.
    for (int i = 2; i < 256; ++i)
        controller.r[i] = 0;
    controller.l.fill(0);

    const qsizetype afterFlash = sent().size();
    QSignalSpy topmost(&wizard, &UpdateWizard::topmostRequested);
    ASSERT_TRUE(runUntil(UpdateWizard::kReconnect));
    EXPECT_EQ(wizard.Label1(), QLatin1String("Power cycle the device."));
    step();
    // After reconnecting, the wizard is back at 9600 with raw mode off, has asked once to come to
    // the front, and polls every second.
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_TRUE(fake->isOpen());
    EXPECT_FALSE(link.rx.RawMode);
    EXPECT_EQ(topmost.count(), 1);
    EXPECT_EQ(wizard.interval(), std::chrono::milliseconds(1000));
    EXPECT_EQ(sent()[afterFlash], QLatin1String(":S#"));
    // Once ":S#" is answered, the wizard starts restoring and its interval grows to 5 s.
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kRestoreRegisters);
    EXPECT_EQ(wizard.Label1(), QLatin1String("Writing Settings"));
    EXPECT_EQ(wizard.interval(), std::chrono::milliseconds(5000));

    ASSERT_TRUE(runUntil(UpdateWizard::kFinished));
    EXPECT_EQ(wizard.Label1(), QLatin1String("Update Complete"));
    EXPECT_DOUBLE_EQ(link.progress.barFraction(), 1.0);
    step();
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Exit"));
    EXPECT_TRUE(wizard.Command2Enabled());

    const QStringList after = sentFrom(afterFlash);
    // Register 00 is left out of the restore, while 01 and the logo are written back with the
    // backup values.
    EXPECT_FALSE(after.contains(QStringLiteral(":W00") + codec::HexLong(1) + "#")) << "register 00 is never written";
    EXPECT_TRUE(after.contains(QStringLiteral(":W01") + codec::HexLong(0x1000D02A) + "#"));
    EXPECT_TRUE(after.contains(QStringLiteral(":L7F") + codec::HexLong(0x0A00007F) + "#"));
    // ":SP#" comes before ":SR#", and the first command after ":SR#" is ":R01#", which waits for
    // the controller to answer again.
    const qsizetype sp = after.indexOf(QStringLiteral(":SP#"));
    const qsizetype sr = after.indexOf(QStringLiteral(":SR#"));
    ASSERT_GT(sp, 0);
    EXPECT_GT(sr, sp);
    EXPECT_EQ(after[sr + 1], QLatin1String(":R01#"));
    EXPECT_TRUE(after.mid(sr).contains(QStringLiteral(":R28#")));
    EXPECT_TRUE(after.mid(sr).contains(QStringLiteral(":L7F#")));
    EXPECT_EQ(controller.r[0x28], 0x01010028);
    EXPECT_EQ(controller.l[0x40], 0x0A000040);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::None);
}

// The fake drops writes to 0x28, 0x40 and logo word 05, so the read-back differs there and the
// wizard fails instead of finishing.
TEST_F(UpdateWizardTest, RestoredRegistersThatDoNotReadBackFailWithTheirNames)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    for (int i = 2; i < 256; ++i)
        controller.r[i] = 0;
    controller.writesIgnored = {0x28, 0x40};
    controller.logoWritesIgnored = {0x05};
    controller.l.fill(0);
    ASSERT_TRUE(runUntil(UpdateWizard::kFailed));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::NotVerified);
    EXPECT_EQ(wizard.differingRegisters(), QList<int>({0x28, 0x40}));
    EXPECT_EQ(wizard.differingLogo(), QList<int>({0x05}));
    EXPECT_TRUE(wizard.Label1().startsWith(QLatin1String("Firmware update failed.")));
    // Dropped registers are listed by hex index in the label, next to the backup path and the
    // restore hint.
    EXPECT_TRUE(wizard.Label1().contains(QLatin1String("28, 40")));
    EXPECT_TRUE(wizard.Label1().contains(wizard.backup().configPath));
    EXPECT_TRUE(wizard.Label1().contains(kRestoreHint));
    // One more tick after a failure returns the wizard to idle with Start offered again.
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kIdle);
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
}

// The write-all rewrites 01..FF after the erase: the names, the output
// calibration, the sensor trims, the filters, the field bus. Every one of
// them is read back, not only the configuration class.
TEST_F(UpdateWizardTest, ReadBackCoversEveryWrittenRegisterAndTheLogo)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    ASSERT_TRUE(runUntil(UpdateWizard::kFinished));
    // ":SR#", the ":R01#" that sees the controller answer, then the read-back.
    const qsizetype readBack = sent().lastIndexOf(QStringLiteral(":SR#")) + 2;
    QStringList expected;
    // The read-back covers registers 01..FF and then logo words 00..7F, in that order.
    for (int i = 1; i < 256; ++i)
        expected << QStringLiteral(":R%1#").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    for (int i = 0; i < 128; ++i)
        expected << QStringLiteral(":L%1#").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(sent()[readBack - 1], QLatin1String(":R01#"));
    EXPECT_EQ(sent().mid(readBack), expected);
}

// A lost-write case: registers and logo words whose writes the controller drops, the registers
// expected to differ, and the text the label must contain.
struct LostWrite
{
    const char *name;
    QSet<int> registers;
    QSet<int> logo;
    QList<int> differing;
    const char *named;
};

class LostWriteTest : public UpdateWizardTest, public ::testing::WithParamInterface<LostWrite>
{
};

// The controller comes back with its factory values; a write it drops is
// stored by ":SP#" all the same, and only the read-back can tell.
TEST_P(LostWriteTest, NoUpdateCompleteAndTheLostOnesNamed)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    for (int i = 2; i < 256; ++i)
        controller.r[i] = 0;
    controller.l.fill(0);
    controller.writesIgnored = GetParam().registers;
    controller.logoWritesIgnored = GetParam().logo;
    ASSERT_TRUE(runUntil(UpdateWizard::kFailed));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::NotVerified);
    EXPECT_NE(wizard.Label1(), QLatin1String("Update Complete"));
    EXPECT_TRUE(wizard.Label1().contains(QLatin1String(GetParam().named))) << qPrintable(wizard.Label1());
    EXPECT_EQ(wizard.differingRegisters(), GetParam().differing);
    EXPECT_TRUE(wizard.Label1().contains(wizard.backup().configPath));
    EXPECT_LT(wizard.progress(), 1.0);
}

// Runs of consecutive indexes are named as ranges, so 0x10, 0x11 and 0x12 appear as "10-12". A
// logo-only loss leaves the register list empty and names the logo word separately.
INSTANTIATE_TEST_SUITE_P(Cases, LostWriteTest,
    ::testing::Values(LostWrite {"sensor trim 1E", {0x1E}, {}, {0x1E}, "did not answer: 1E."},
        LostWrite {"output calibration and field bus", {0x10, 0x11, 0x12, 0x21, 0x23}, {},
            {0x10, 0x11, 0x12, 0x21, 0x23}, "did not answer: 10-12, 21, 23."},
        LostWrite {"vendor name", {0x05}, {}, {0x05}, ": 05."},
        LostWrite {"a logo word", {}, {0x7F}, {}, "Logo entries that differ or did not answer: 7F."}),
    ByCaseName());

TEST_F(UpdateWizardTest, ReadBackThatGoesUnansweredIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    // ":R99#" goes unanswered only from the restore phase on, so the original read succeeded and
    // only the read-back misses it.
    ASSERT_TRUE(runUntil(UpdateWizard::kCheckAnswer));
    controller.neverAnswered.insert(":R99#");
    ASSERT_TRUE(runUntil(UpdateWizard::kFailed));
    EXPECT_EQ(wizard.differingRegisters(), QList<int>({0x99}));
}

// The bar follows the read, bossac's pages, the restore and the read-back,
// never goes back, and is full only once everything read back as saved.
TEST_F(UpdateWizardTest, ProgressMovesThroughEveryPhaseAndIsFullOnlyWhenVerified)
{
    QList<QPair<int16_t, double>> seen;
    // Records every progress change with the state it happened in.
    QObject::connect(&wizard, &UpdateWizard::progressChanged, &wizard, [&](double fraction) {
        seen.append({wizard.UpdateState, fraction});
    });
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    runner.finish(0);
    // bossac's page output, fed in while the flash run is still going, drives the bar within the
    // flashing step.
    runner.print("Write 40000 bytes to flash (79 pages)\n\r[=====     ] 50% (40/79 pages)");
    runner.print("\r[==========] 100% (79/79 pages)\nVerify 40000 bytes of flash\n\r[=====     ] 50% (40/79 pages)");
    controller.restartFromFlash();
    runner.finish(0);
    ASSERT_TRUE(runUntil(UpdateWizard::kFinished));

    ASSERT_FALSE(seen.isEmpty());
    double last = 0;
    QSet<int16_t> movedIn;
    // The bar must never go back, and may reach 1.0 only in the finished state.
    for (const auto &[state, fraction] : seen) {
        EXPECT_GE(fraction, last) << "step " << state;
        if (fraction > last)
            movedIn.insert(state);
        last = fraction;
        if (fraction >= 1.0) {
            EXPECT_EQ(state, UpdateWizard::kFinished);
        }
    }
    EXPECT_DOUBLE_EQ(last, 1.0);
    for (int16_t state :
        {UpdateWizard::kSaveBackup, UpdateWizard::kFlashing, UpdateWizard::kRestoreLogo, UpdateWizard::kVerify})
        EXPECT_TRUE(movedIn.contains(state)) << "no progress in step " << state;
    // Half of bossac's write pass lies below half of its verify pass.
    const auto at = [&](double fraction) {
        // Fuzzy comparison, since fractions computed from page counts need not be exact binary
        // values.
        return std::any_of(seen.begin(), seen.end(), [&](const auto &p) { return qFuzzyCompare(p.second, fraction); });
    };
    // The test expects 0.25 for the write pass at 50% and 0.45 for the verify pass at 50%.
    EXPECT_TRUE(at(0.25));
    EXPECT_TRUE(at(0.45));
}

TEST_F(UpdateWizardTest, NoLogoWriteSkipsTheLogoAndItsCheck)
{
    // With no logo write, the wizard skips the logo countdown and sends no ":L" command after
    // flashing.
    noLogo = true;
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    const qsizetype afterFlash = sent().size();
    ASSERT_TRUE(runUntil(UpdateWizard::kLogoDelay));
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kStore) << "no countdown without a logo write";
    ASSERT_TRUE(runUntil(UpdateWizard::kFinished));
    for (const QString &command : sentFrom(afterFlash))
        EXPECT_FALSE(command.startsWith(QLatin1String(":L"))) << qPrintable(command);
}

TEST_F(UpdateWizardTest, FailedFlashingLeavesStepMinusOneWithThePortAt9600)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    // The unlock succeeds, and the flash run prints a verify failure and exits with 2.
    runner.finish(0);
    runner.print("Verify failed\nPage errors: 1\n");
    runner.finish(2);
    // The wizard fails at once and does not wait. The port is reopened at 9600 with raw mode off,
    // and one box shows bossac's exit code and output together with the backup path.
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kFailed) << "not waiting in step 51";
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_TRUE(fake->isOpen());
    EXPECT_FALSE(link.rx.RawMode);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Firmware update failed.")));
    EXPECT_TRUE(boxes[0].contains(QLatin1String("exit code 2")));
    EXPECT_TRUE(boxes[0].contains(QLatin1String("Page errors: 1")));
    EXPECT_TRUE(boxes[0].contains(wizard.backup().configPath));
    EXPECT_TRUE(boxes[0].contains(kRestoreHint));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::FlashFailed);
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kIdle);
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
    // Back at idle, the tick interval returns to 200 ms.
    EXPECT_EQ(wizard.interval(), std::chrono::milliseconds(200));
}

TEST_F(UpdateWizardTest, MissingBossacIsFoundBeforeTheControllerLeavesItsFirmware)
{
    // The runner reports bossac as not installed. The wizard finds this before ":SAMBA#", so the
    // controller keeps running its firmware.
    runner.installed = false;
    chosen << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle));
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_TRUE(runner.starts.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QLatin1String("install the bossa-cli package")));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::BossacMissing);
}

TEST_F(UpdateWizardTest, BossacThatFailsToStartIsReportedAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    // A start refused by the runner fails the wizard in the same call, with no further tick.
    runner.refuseStart(QStringLiteral("Permission denied"));
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kFailed);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QLatin1String("install the bossa-cli package")));
    EXPECT_EQ(fake->baud, 9600);
}

struct RefusedImage
{
    const char *name;
    // Empty contents with missing false give an empty file; missing true writes no file at all.
    QByteArray contents; // empty with missing: no file
    bool missing;
    const char *reason;
};

class RefusedImageTest : public UpdateWizardTest, public ::testing::WithParamInterface<RefusedImage>
{
protected:
    // The case's file: missing, or those bytes.
    QString badImage()
    {
        // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function
        // with a value.
        const QString path = dir.filePath(QStringLiteral("bad.bin"));
        if (!GetParam().missing) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(GetParam().contents);
        }
        return path;
    }
};

// Chosen beforehand (the command line): refused before ":SAMBA#".
TEST_P(RefusedImageTest, PresetImageIsRefusedWithNothingSent)
{
    const RefusedImage &c = GetParam();
    const QString path = badImage();
    // An image set beforehand is checked before any boot loader command, so a bad one leaves the
    // controller in its firmware.
    wizard.setImage(path);
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::ImageRefused);
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_TRUE(runner.starts.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QLatin1String(c.reason))) << qPrintable(boxes[0]);
}

// Chosen in the dialog, while the controller still runs its firmware: the
// reason is shown and the dialog comes back; ":SAMBA#" only for a good image.
TEST_P(RefusedImageTest, ChosenImageIsRefusedBeforeTheBootLoaderAndAnotherOneAsked)
{
    const RefusedImage &c = GetParam();
    const QString path = badImage();
    // The bad image first, then the good one, for the dialog's second showing.
    chosen << path << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kChooseImage));
    // The refused image puts the wizard back in kChooseImage with one box, and still nothing has
    // been sent to the boot loader.
    step();
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kChooseImage);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QLatin1String(c.reason))) << qPrintable(boxes[0]);
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_FALSE(wizard.closeNeedsConfirmation()) << "the controller still runs its firmware";
    // The dialog's second showing takes the good image, and only then is ":SAMBA#" sent.
    step();
    EXPECT_EQ(sent().last(), QLatin1String(":SAMBA#"));
    EXPECT_EQ(wizard.imagePath(), image);
    ASSERT_TRUE(runUntil(UpdateWizard::kFlashing));
    EXPECT_TRUE(chosen.isEmpty()) << "no second dialog after the boot loader";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedImageTest,
    ::testing::Values(RefusedImage {"oversized", words({0x20004000, 0x00400101}) + QByteArray(131065, '\x22'), false,
                          "more than the 131072 bytes"},
        RefusedImage {"empty", {}, false, "is empty"}, RefusedImage {"missing", {}, true, "does not exist"},
        RefusedImage {"text file", textFile(), false, "outside the processor's SRAM"},
        RefusedImage {"random bytes", randomBytes(0x9E3779B9), false, "does not begin with a processor vector table"},
        RefusedImage {"reset handler outside the image", words({0x20004000, 0x00401001}) + QByteArray(1024, '\x22'),
            false, "points outside the image"}),
    ByCaseName());

// The SAM3N2B has 16 KB of SRAM: an image built for the 64 KB of a SAM4S
// would not start on it.
TEST_F(UpdateWizardTest, StackBeyondTheSam3n2bSramIsRefused)
{
    // With this chip value the allowed stack range is narrower, and the image's initial stack lies
    // outside it.
    controller.chip = 0x29490761;
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(words({0x20010000, 0x00400101}) + QByteArray(4096, '\x11'));
    file.close();
    wizard.setImage(image);
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::ImageRefused);
    // The detail names the allowed stack range from the failure message.
    EXPECT_TRUE(wizard.failureDetail().contains(QLatin1String("0x20000000 to 0x20004000")))
        << qPrintable(wizard.failureDetail());
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
}

TEST_F(UpdateWizardTest, CancelledDialogReturnsToStartWithTheControllerUntouched)
{
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kChooseImage));
    // An empty chosen list makes the dialog return an empty path, which counts as cancelled.
    step(); // the dialog, cancelled
    // Cancelling returns to idle within two ticks, without a box, with the port at 9600 and no
    // boot loader command sent.
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle, 2));
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
    EXPECT_TRUE(wizard.Command2Enabled());
    EXPECT_EQ(wizard.Label1(), QLatin1String("Press \"OK\" to start"));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::Cancelled);
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_FALSE(controller.inBootLoader);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_FALSE(link.rx.RawMode);
    const qsizetype sentBefore = sent().size();
    // Five more ticks send nothing: after a cancel the dialog only reappears when Start is pressed
    // again.
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(sent().size(), sentBefore) << "the dialog does not come back by itself";

    // Start again: a new read, and this time an image.
    chosen << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kFlashing));
}

// A register or logo word that does not answer keeps a stale table value,
// which must never become the backup the controller is restored from.
struct SilentRead
{
    const char *name;
    QList<QByteArray> silent;
    const char *named;
};

class SilentReadTest : public UpdateWizardTest, public ::testing::WithParamInterface<SilentRead>
{
};

TEST_P(SilentReadTest, NoBootLoaderAndTheSilentOnesNamed)
{
    for (const QByteArray &command : GetParam().silent)
        controller.neverAnswered.insert(command);
    chosen << image;
    wizard.Command2_Click();
    // Any unanswered read ends the run before the backup, the image dialog and ":SAMBA#". One
    // image is still left in chosen, proving the dialog never asked.
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::ReadFailed);
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_TRUE(wizard.backup().configPath.isEmpty()) << "no backup of a partial read";
    EXPECT_EQ(chosen.size(), 1) << "no image asked for";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Firmware update failed.")));
    EXPECT_TRUE(boxes[0].contains(QLatin1String(GetParam().named))) << qPrintable(boxes[0]);
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentReadTest,
    ::testing::Values(SilentRead {"one register", {":R1E#"}, "These registers did not answer the read: 1E."},
        SilentRead {"register 00 and a run", {":R00#", ":R40#", ":R41#", ":R42#"},
            "These registers did not answer the read: 00, 40-42."},
        SilentRead {"last register", {":RFF#"}, "read: FF."},
        SilentRead {"logo word", {":L33#"}, "These logo words did not answer the read: 33."}),
    ByCaseName());

TEST_F(UpdateWizardTest, SilentBootLoaderAsksAndNoEndsInFailureAt9600)
{
    // The boot loader is entered but ignores its "N#" probe, so the wizard must keep asking
    // whether to wait.
    controller.bootLoaderAnswers = false;
    chosen << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kProbeBootLoader));
    EXPECT_TRUE(link.rx.RawMode);
    // Answers yes to the first question, then no to the second.
    answers << true << false;
    for (int i = 0; i < 50; ++i)
        step();
    EXPECT_TRUE(questions.isEmpty()) << "the question comes on the 51st tick of step 4";
    // The 51st tick of probing asks the question. A yes keeps the state and resets TickCount to 0,
    // so the second question takes another 51 ticks.
    step();
    ASSERT_EQ(questions, QStringList({"Device not detected, continue to wait?"}));
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kProbeBootLoader);
    EXPECT_EQ(wizard.TickCount, 0);
    for (int i = 0; i < 51; ++i)
        step();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kFailed);
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::NoBootLoader);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].left(23), QLatin1String("Firmware update failed."));
    EXPECT_TRUE(boxes[0].contains(wizard.backup().configPath));
    EXPECT_TRUE(boxes[0].contains(kRestoreHint));
    // The tick after the failure puts the port back at 9600 with raw mode off. bossac was never
    // started.
    step();
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_FALSE(link.rx.RawMode);
    EXPECT_TRUE(fake->isOpen());
    EXPECT_TRUE(runner.starts.isEmpty());
}

TEST_F(UpdateWizardTest, ControllerSilentAfterFlashingOffersARefresh)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    controller.silent = true;
    // No to waiting, then yes to re-flashing: the wizard returns to probing the boot loader at
    // 115200 in raw mode.
    answers << false << true; // do not wait, re-flash
    ASSERT_TRUE(runUntil(UpdateWizard::kAwaitController));
    for (int i = 0; i < 10 && questions.isEmpty(); ++i)
        step();
    EXPECT_EQ(questions, QStringList({"Device not detected - continue to wait?", "Try to re-flash device??"}));
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kProbeBootLoader);
    EXPECT_EQ(fake->baud, 115200);
    EXPECT_TRUE(link.rx.RawMode);
    EXPECT_EQ(wizard.interval(), std::chrono::milliseconds(1000)) << "the interval stays at 1000 ms";

    // The boot loader answers again: a second flashing run.
    controller.silent = false;
    // Once the fake is in its boot loader again, a new flashing run begins; a third start is its
    // unlock run.
    controller.inBootLoader = true;
    ASSERT_TRUE(runUntil(UpdateWizard::kFlashing));
    EXPECT_EQ(runner.starts.size(), 3);
}

TEST_F(UpdateWizardTest, ControllerSilentAfterFlashingAndTwoNosFail)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    controller.silent = true;
    // With answers empty, both questions get no, and the wizard fails with the backup paths shown
    // in the label rather than in a box.
    ASSERT_TRUE(runUntil(UpdateWizard::kFailed));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(wizard.Label1().startsWith(QLatin1String("Firmware update failed.\n")));
    EXPECT_TRUE(wizard.Label1().contains(wizard.backup().configPath));
    EXPECT_TRUE(wizard.Label1().contains(wizard.backup().logoPath));
    EXPECT_TRUE(wizard.Label1().contains(kRestoreHint));
    EXPECT_TRUE(boxes.isEmpty()) << "a label, no box";
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::NoAnswerAfterFlash);
}

TEST_F(UpdateWizardTest, SilentControllerFailsTheFirstRead)
{
    // The first read gets no answer, so the wizard fails before any backup or image dialog.
    controller.silent = true;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kIdle));
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::ReadFailed);
    EXPECT_EQ(boxes, QStringList({"Firmware update failed.\n\nThe controller did not answer the register read."}));
    EXPECT_EQ(wizard.Command2Caption(), QLatin1String("Start"));
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
}

TEST_F(UpdateWizardTest, ClosingInTheBootLoaderStopsBossacAndLeavesTheLineNormal)
{
    // Confirmation is needed to close only once the controller has left its firmware.
    EXPECT_FALSE(wizard.closeNeedsConfirmation());
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    EXPECT_TRUE(wizard.closeNeedsConfirmation());
    // Closing mid-run stops bossac and restores the port at 9600 with raw mode off, without any
    // box.
    wizard.closeDown();
    EXPECT_EQ(runner.stops, 1);
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_TRUE(fake->isOpen());
    EXPECT_FALSE(link.rx.RawMode);
    EXPECT_TRUE(boxes.isEmpty()) << "the stopped run reports nothing after the window closed";
}

TEST_F(UpdateWizardTest, CancelDuringTheRunFailsAndReopensThePort)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    // Cancelling stops the run and counts as a failed flash, with the restore hint in the detail.
    wizard.cancelFlashing();
    EXPECT_EQ(runner.stops, 1);
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kFailed);
    EXPECT_EQ(wizard.failure(), UpdateWizard::Failure::FlashFailed);
    EXPECT_TRUE(wizard.failureDetail().contains(kRestoreHint));
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_TRUE(fake->isOpen());
}

TEST_F(UpdateWizardTest, Sam3n2bAsksForAPowerCycle)
{
    // This chip value makes the wizard ask for a power cycle while probing the boot loader.
    controller.chip = 0x29490763;
    chosen << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kProbeBootLoader));
    EXPECT_EQ(wizard.Label1(), QLatin1String("Power cycle the device."));
}

TEST_F(UpdateWizardTest, OtherProcessorsKeepTheReadingTextUntilTheBootLoaderAnswers)
{
    chosen << image;
    wizard.Command2_Click();
    ASSERT_TRUE(runUntil(UpdateWizard::kProbeBootLoader));
    EXPECT_EQ(wizard.Label1(), QLatin1String("Reading Current Settings"));
    // The stored ":U05" value drops its lowest bit: 0x289B07E1 becomes 0x289B07E0.
    EXPECT_EQ(link.tables.U5, int32_t(0x289B07E0)) << "the silicon version bits are cleared";
}

// --- restoring a configuration on its own ------------------------------------

// The restore steps without the flashing before them, as restoring a backup
// runs them: the controller answers, is written, stores, restarts and is
// read back.
class ConfigRestoreTest : public UpdateWizardTest
{
protected:
    // Ticks the restore until it has ended (at most `limit` ticks).
    bool runRestore(int limit = 200)
    {
        // Ticks only the restore. It stops early once the restore has ended, and returns false if
        // it is still running after the limit.
        for (int i = 0; i < limit && restore.running(); ++i) {
            controller.serve(link, *fake);
            restore.tick();
            controller.serve(link, *fake);
        }
        return !restore.running();
    }

    RestoreData saved()
    {
        // Saved registers use 0x02020000 + i, unlike the controller's 0x01010000 + i, so each
        // write is visible. Register 0 is copied from the controller.
        RestoreData data;
        for (int i = 0; i < 256; ++i)
            data.registers[i] = 0x02020000 + i;
        data.registers[0] = controller.r[0];
        RegisterValues logo {};
        for (int i = 0; i < 128; ++i)
            logo[i] = 0x0B000000 + i;
        data.logo = logo;
        return data;
    }

    ConfigRestore restore {link};
};

TEST_F(ConfigRestoreTest, UnconfirmedWriteStopsWithoutStoring)
{
    RestoreData data = saved();
    // With this flag, the first unconfirmed write ends the restore.
    data.stopAtUnconfirmedWrite = true;
    controller.writesUnanswered = {0x1E};
    restore.start(data);
    ASSERT_TRUE(runRestore());
    EXPECT_EQ(restore.step(), ConfigRestore::kFailed);
    EXPECT_EQ(restore.failure(), ConfigRestore::Failure::WriteUnconfirmed);
    // The report quotes the exact write that went unconfirmed. Writes up to 1D were sent, nothing
    // after 1E, and neither ":SP#" nor ":SR#".
    EXPECT_TRUE(restore.report().contains(QLatin1String(":W1E1E000202#"))) << qPrintable(restore.report());
    const QStringList written = sent();
    EXPECT_FALSE(written.contains(QStringLiteral(":SP#"))) << "a half-written configuration is not stored";
    EXPECT_FALSE(written.contains(QStringLiteral(":SR#")));
    EXPECT_FALSE(written.contains(QStringLiteral(":W1F1F000202#"))) << "nothing after it";
    EXPECT_TRUE(written.contains(QStringLiteral(":W1D1D000202#")));
    EXPECT_EQ(controller.l[0], 0x0A000000) << "the logo was not written either";
}

TEST_F(ConfigRestoreTest, ChosenRegistersAreWrittenAndReadBackAlone)
{
    RestoreData data = saved();
    // Only these four registers are written, with no logo. The read-back after ":SR#" is ":R01#"
    // followed by just these indexes.
    data.indexes = {0x05, 0x1A, 0x1B, 0x22};
    data.logo.reset();
    restore.start(data);
    ASSERT_TRUE(runRestore());
    EXPECT_EQ(restore.step(), ConfigRestore::kVerified) << qPrintable(restore.report());
    EXPECT_DOUBLE_EQ(restore.progress(), 1.0);
    QStringList writes = sent().filter(QRegularExpression(QStringLiteral("^:[WL]")));
    EXPECT_EQ(writes, QStringList({":W0505000202#", ":W1A1A000202#", ":W1B1B000202#", ":W2222000202#"}));
    const QStringList after = sent().mid(sent().indexOf(QStringLiteral(":SR#")) + 1);
    EXPECT_EQ(after, QStringList({":R01#", ":R05#", ":R1A#", ":R1B#", ":R22#"}));
    EXPECT_EQ(controller.r[0x06], 0x01010006) << "a register not chosen is left alone";
}

// --- the low-level flash window ---------------------------------------------

class LowLevelFlashTest : public LinkFixture
{
protected:
    FakeRunner runner;
    LowLevelFlash flash {link, runner};
    QSignalSpy finished {&flash, &LowLevelFlash::finished};
};

TEST_F(LowLevelFlashTest, ExecuteRunsUnlockThenTheTextAsWritten)
{
    // Command1 sends ":SAMBA#", and Command2 builds the bossac command line in Text1 from
    // fileName.
    flash.Command1_Click();
    EXPECT_EQ(sent(), QStringList({":SAMBA#"}));
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    EXPECT_EQ(flash.Text1, QLatin1String(R"(bossac -w -e -u -b -v -U0 -pttyFAKE "/tmp/fw.bin")"));
    // Text the user adds to the line is passed on as it stands: " -d" ends up as the last argument
    // of the flash run.
    flash.Text1 += QStringLiteral(" -d");
    // Executing closes the port at 115200 and starts the unlock run. The flash run follows even
    // though the unlock exits with 1, and the port comes back at 9600 once both are done.
    ASSERT_TRUE(flash.Command4_Click());
    EXPECT_FALSE(fake->isOpen());
    EXPECT_EQ(fake->baud, 115200);
    runner.finish(1);
    ASSERT_EQ(runner.starts.size(), 2);
    EXPECT_EQ(runner.starts[0].arguments, QStringList({"-u", "-U0", "-pttyFAKE"}));
    EXPECT_EQ(runner.starts[1].arguments,
        QStringList({"-w", "-e", "-u", "-b", "-v", "-U0", "-pttyFAKE", "/tmp/fw.bin", "-d"}));
    runner.finish(0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][1].toString(), QLatin1String("Power Cylce Device"));
    EXPECT_TRUE(fake->isOpen());
    EXPECT_EQ(fake->baud, 9600);
}

TEST_F(LowLevelFlashTest, LockSuppressesTheUnlockRun)
{
    // With the lock option checked, there is no separate unlock run, and the single run carries
    // "-l".
    flash.options.lock = FlashOptions::Checked;
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    ASSERT_TRUE(flash.Command4_Click());
    ASSERT_EQ(runner.starts.size(), 1);
    EXPECT_EQ(runner.starts[0].arguments.first(), QLatin1String("-w"));
    EXPECT_TRUE(runner.starts[0].arguments.contains(QStringLiteral("-l")));
    runner.finish(3);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][1].toString().startsWith(QLatin1String("firmware load failed")));
    EXPECT_EQ(fake->baud, 9600);
    EXPECT_TRUE(fake->isOpen());
}

TEST_F(LowLevelFlashTest, NothingHappensBeforeAnImageIsChosen)
{
    // Text1 names no image, so executing refuses, starts nothing and leaves the port open.
    flash.Text1 = QStringLiteral("bossac -i -U0 -pttyFAKE");
    EXPECT_FALSE(flash.Command4_Click());
    EXPECT_TRUE(runner.starts.isEmpty());
    EXPECT_TRUE(fake->isOpen());
}

TEST_F(LowLevelFlashTest, MissingBossacSaysWhatToInstall)
{
    runner.installed = false;
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    ASSERT_TRUE(flash.Command4_Click());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][1].toString().startsWith(QLatin1String("firmware load failed")));
    EXPECT_TRUE(finished[0][1].toString().contains(QLatin1String("install the bossa-cli package")));
    EXPECT_TRUE(fake->isOpen());
}

TEST_F(LowLevelFlashTest, SambaModeIsNotSentWhileBossacRuns)
{
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    ASSERT_TRUE(flash.Command4_Click());
    // While bossac owns the port, Command1 refuses and writes nothing; after both runs finish it
    // sends ":SAMBA#" again.
    EXPECT_FALSE(flash.Command1_Click());
    EXPECT_TRUE(fake->written.isEmpty()) << "nothing written into bossac's transfer";
    runner.finish(0);
    runner.finish(0);
    EXPECT_TRUE(flash.Command1_Click());
    EXPECT_EQ(sent(), QStringList({":SAMBA#"}));
}

// bossac's words when nothing answered on the port; the window adds what to do.
TEST_F(LowLevelFlashTest, NoBootLoaderSaysWhatToDo)
{
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    ASSERT_TRUE(flash.Command4_Click());
    // Both runs report no device. The finished message adds the hint to enter SAMBA mode or
    // power-cycle.
    runner.print("No device found on /dev/ttyUSB0\n");
    runner.finish(1);
    runner.print("No device found on /dev/ttyUSB0\n");
    runner.finish(1);
    ASSERT_EQ(finished.count(), 1);
    const QString message = finished[0][1].toString();
    EXPECT_TRUE(message.startsWith(QLatin1String("firmware load failed"))) << qPrintable(message);
    EXPECT_TRUE(
        message.contains(QLatin1String("press Put Device into SAMBA Mode first, or power-cycle a SAM3N controller")))
        << qPrintable(message);
}

TEST_F(LowLevelFlashTest, OtherFailuresGetNoBootLoaderHint)
{
    flash.fileName = QStringLiteral("/tmp/fw.bin");
    flash.Command2_Click();
    ASSERT_TRUE(flash.Command4_Click());
    // A verify failure after a good unlock gets no boot loader hint.
    runner.finish(0);
    runner.print("Verify failed\nPage errors: 1\n");
    runner.finish(2);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished[0][1].toString().contains(QLatin1String("SAMBA Mode")));
}

struct RiskCase
{
    const char *name;
    const char *line;
    // Each question is reduced to its first word, so the cases compare "Lock" and "Security" only.
    QStringList asked; // the first word of each question
};

class RiskQuestionTest : public ::testing::TestWithParam<RiskCase>
{
};

TEST_P(RiskQuestionTest, LockAndSecurityAreAskedAbout)
{
    QStringList asked;
    for (const QString &question : LowLevelFlash::riskQuestions(QLatin1String(GetParam().line)))
        asked << question.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(asked, GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, RiskQuestionTest,
    ::testing::Values(RiskCase {"default options", R"(bossac -w -e -u -b -v -U0 -pttyUSB0 "fw.bin")", {}},
        RiskCase {"lock box", R"(bossac -w -e -l -b -v -U0 -pttyUSB0 "fw.bin")", {"Lock"}},
        RiskCase {"security box", R"(bossac -w -e -u -s -b -U0 -pttyUSB0 "fw.bin")", {"Security"}},
        RiskCase {"both", R"(bossac -w -l -s -U0 -pttyUSB0 "fw.bin")", {"Lock", "Security"}},
        RiskCase {"lock typed with regions", R"(bossac -w -l0,1 -pttyUSB0 "fw.bin")", {"Lock"}},
        RiskCase {"long names typed", R"(bossac -w --lock=0 --security -pttyUSB0 "fw.bin")", {"Lock", "Security"}},
        RiskCase {"port name with an s", R"(bossac -w -u -pttyS0 "security.bin")", {}},
        RiskCase {"usb port option", R"(bossac -w -u --usb-port=0 -pttyUSB0 "fw.bin")", {}}),
    ByCaseName());

TEST_F(UpdateWizardTest, ReadBackThatDiffersOffersTheBackupAgainAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(runToFlashing());
    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    for (int i = 2; i < 256; ++i)
        controller.r[i] = 0;
    controller.l.fill(0);
    controller.writesIgnored = {0x1E};
    // A yes to the question the read-back raises sends the wizard straight back to restoring
    // registers.
    answers << true;
    ASSERT_TRUE(runUntil(UpdateWizard::kVerify));
    for (int i = 0; i < 400 && questions.isEmpty(); ++i)
        step();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QLatin1String("1E"))) << qPrintable(questions[0]);
    EXPECT_TRUE(questions[0].contains(QLatin1String("registers differ from the backup")));
    EXPECT_EQ(wizard.UpdateState, UpdateWizard::kRestoreRegisters);
    // The second restore sees the write kept: 1E is written twice in total and then reads back
    // right.
    controller.writesIgnored.clear();
    ASSERT_TRUE(runUntil(UpdateWizard::kFinished, 800));
    EXPECT_EQ(sent().filter(QRegularExpression(QStringLiteral("^:W1E"))).size(), 2);
    EXPECT_EQ(controller.r[0x1E], 0x0101001E);
    EXPECT_EQ(wizard.Label1(), QLatin1String("Update Complete"));
}

// An earlier update left the controller in its boot loader: nothing answers
// the read, the boot loader answers its probe, and the run flashes the image
// and writes the newest of the unit's backups back.
TEST_F(UpdateWizardTest, ControllerLeftInItsBootLoaderIsFlashedAndGetsTheNewestBackupOfTheUnit)
{
    const QString folder = dir.filePath(QStringLiteral("backups"));
    RegisterTables unit;
    unit.RTable = controller.r;
    unit.LTable = controller.l;
    // Three backup sets: an older and a newer one of this unit, then a later one whose register 3
    // differs, so it belongs to another unit and must not be chosen.
    const QDateTime day(QDate(2026, 12, 1), QTime(10, 0));
    ASSERT_TRUE(writeBackupFiles(unit, true, day, folder).ok());
    unit.RTable[0x40] = 0x12345678; // the newest of this unit
    unit.LTable[0x10] = 0x0BADCAFE;
    const BackupFiles newest = writeBackupFiles(unit, true, day.addDays(9), folder);
    ASSERT_TRUE(newest.ok());
    RegisterTables other = unit;
    other.RTable[3] = 0x4B000001;
    ASSERT_TRUE(writeBackupFiles(other, true, day.addDays(11), folder).ok());

    controller.inBootLoader = true;
    // The link's tables still hold this unit's register 3 from an earlier read, which is how the
    // wizard knows whose backups to look for.
    link.tables.RTable[3] = 0x4B0004D2; // the window read this unit before
    QString suggested;
    // Every question is answered yes, and the dialog returns the image. The fourth prompt records
    // the backup path the wizard suggests and accepts it.
    wizard.setPrompts({
        [this](const QString &q) {
            questions << q;
            return true;
        },
        [this](const QString &t) { boxes << t; },
        [this] { return image; },
        [&suggested](const QString &s) {
            suggested = s;
            return s;
        },
    });
    wizard.Command2_Click();
    // The controller is already in its boot loader, so no ":SAMBA#" is sent, and the silent read
    // stops after fewer than 20 ":R" commands.
    ASSERT_TRUE(runUntil(UpdateWizard::kFlashing, 2000)) << wizard.UpdateState << qPrintable(boxes.join('|'));
    EXPECT_EQ(suggested, newest.configPath);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_TRUE(questions[0].contains(QLatin1String("but its boot loader does"))) << qPrintable(questions[0]);
    EXPECT_FALSE(sent().contains(QStringLiteral(":SAMBA#")));
    EXPECT_LT(sent().filter(QRegularExpression(QStringLiteral("^:R"))).size(), 20) << "the silent read is cut short";

    ASSERT_NO_FATAL_FAILURE(finishFlashing(0, 0));
    for (int i = 2; i < 256; ++i)
        controller.r[i] = 0;
    controller.l.fill(0);
    ASSERT_TRUE(runUntil(UpdateWizard::kFinished, 2000)) << qPrintable(wizard.Label1());
    // After flashing, every register from 01 and every logo word must equal the newest backup of
    // this unit.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(controller.r[i], unit.RTable[i]) << "register " << i;
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(controller.l[i], unit.LTable[i]) << "logo " << i;
    EXPECT_EQ(wizard.Label1(), QLatin1String("Update Complete"));
}
