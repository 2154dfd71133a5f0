// The firmware update end to end: the real bossac against the simulated
// controller's boot loader on a pseudo-terminal (kalvenor-sim), through the
// wizard core and through kalvenor-cli.
#include "app/stringtable.h"
#include "files/configfile.h"
#include "firmware/qtprocessrunner.h"
#include "firmware/updatewizard.h"
#include "link/devicelink.h"
#include "sim/portfactory.h"
#include "support/casename.h"
#include "support/notfirmware.h"
#include "support/eventpump.h"
#include "support/simprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ticks of 100 ms instead of 200 ms (and 500 ms instead of 1000): the wizard
// counts ticks, and the simulator process must answer within them even on a
// loaded machine.
constexpr double kTimeScale = 0.5;

// Little-endian words, as the processor reads its vector table.
QByteArray words(std::initializer_list<uint32_t> values)
{
    // Each value is split into four bytes, lowest byte first.
    QByteArray bytes;
    for (uint32_t value : values) {
        for (int k = 0; k < 4; ++k)
            bytes += char((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

bool bossacInstalled()
{
    // bossac counts as installed only if it is found on PATH.
    return !QStandardPaths::findExecutable(QStringLiteral("bossac")).isEmpty();
}

// Has the simulator binary write a firmware image of the given version and size; it returns the
// path, or an empty string if the process does not exit with code 0.
QString writeImage(const QTemporaryDir &dir, const QString &name, int version, qint64 size)
{
    const QString path = dir.filePath(name);
    QProcess make;
    make.start(binPath(QStringLiteral("kalvenor-sim")),
        {QStringLiteral("--write-image"), path, QStringLiteral("--image-version"), QString::number(version),
            QStringLiteral("--image-size"), QString::number(size)});
    // Waits at most 30 seconds for the image to be written.
    make.waitForFinished(30000);
    return make.exitCode() == 0 ? path : QString();
}

} // namespace

// Runs the update wizard against a simulator process on a pseudo-terminal, recording its
// questions, message boxes, log lines and final result.
class FirmwareFlashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test needs bossac, so the whole fixture skips without it.
        if (!bossacInstalled())
            GTEST_SKIP() << "bossac is not installed (package bossa-cli)";
        // The image is version 245; the first test reads this version back after flashing.
        image = writeImage(dir, QStringLiteral("fw.bin"), 245, 40000);
        ASSERT_FALSE(image.isEmpty());
    }

    // Starts the simulator and the wizard on its terminal.
    void start(const QStringList &simOptions)
    {
        sim = std::make_unique<SimProcess>(simOptions);
        // An empty terminal path means the simulator did not start; its error text is printed.
        ASSERT_FALSE(sim->ptyPath().isEmpty()) << qPrintable(sim->startError());
        link.setPort(createPort(sim->ptyPath()), sim->ptyPath());
        ASSERT_TRUE(link.openPort().ok());
        link.startTimer();
        // Every line added to the message log is kept in sent, which tests filter for bossac
        // command lines.
        QObject::connect(&link.log, &MessageLog::lineAdded, &link.log, [this](const QString &line) { sent << line; });
        wizard = std::make_unique<UpdateWizard>(link, runner, [](int16_t id) { return stringtable::BuiltInText(id); });
        wizard->setBackupFolder(dir.filePath(QStringLiteral("backups")));
        wizard->setImage(image);
        // The lambda reads noLogo at call time, so a test sets it before start().
        wizard->setNoLogoWrite([this] { return noLogo; });
        wizard->setPrompts({
            [this](const QString &question) {
                // Questions are answered from the answers queue in order, and with No once it is
                // empty.
                questions << question;
                return answers.isEmpty() ? false : answers.takeFirst();
            },
            [this](const QString &text) { boxes << text; },
            [] { return QString(); },
        });
        // runEnded sets ended, which runToEnd() waits for, and records whether the run succeeded.
        QObject::connect(wizard.get(), &UpdateWizard::runEnded, wizard.get(), [this](bool ok) {
            ended = true;
            succeeded = ok;
        });
        // Form_Load runs before Command2_Click, and the wizard's timer starts last with the halved
        // tick.
        wizard->Form_Load();
        wizard->Command2_Click();
        wizard->startTimer(kTimeScale);
    }

    bool runToEnd()
    {
        // An update run may take up to 150 seconds.
        return pumpUntil([this] { return ended; }, std::chrono::seconds(150));
    }

    void TearDown() override
    {
        // wizard is null when SetUp skipped or start() failed early.
        if (wizard)
            wizard->stopTimer();
        link.stopTimer();
        link.closePort();
    }

    QTemporaryDir dir;
    QString image;
    std::unique_ptr<SimProcess> sim;
    DeviceLink link;
    QtProcessRunner runner;
    std::unique_ptr<UpdateWizard> wizard;
    QList<bool> answers;
    QStringList questions;
    QStringList boxes;
    QStringList sent; // the message log's lines
    bool noLogo = false;
    bool ended = false;
    bool succeeded = false;
};

TEST_F(FirmwareFlashTest, UpdateFlashesRestoresAndVerifies)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--power-cycle")}));
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(succeeded) << qPrintable(wizard->failureDetail() + boxes.join('\n'));
    EXPECT_EQ(wizard->Label1(), QLatin1String("Update Complete"));
    EXPECT_EQ(wizard->flashResult().exitCode, 0);
    EXPECT_TRUE(wizard->flashResult().lastLines.contains(QStringLiteral("Verify successful")))
        << qPrintable(wizard->flashResult().lastLines.join('\n'));

    const QStringList record = sim->record();
    // The SAMBA command must come after earlier commands, so its index is above 0.
    const qsizetype samba = record.indexOf(QStringLiteral(":SAMBA#"));
    ASSERT_GT(samba, 0);
    // The boot loader command "N#" directly follows ":SAMBA#".
    EXPECT_EQ(record[samba + 1], QLatin1String("N#"));
    EXPECT_TRUE(record.mid(samba).contains(QStringLiteral(":SP#")));
    EXPECT_TRUE(record.mid(samba).contains(QStringLiteral(":L7F#"))) << "the logo was read back";

    // The backup is a configuration file that File > Open takes back.
    const ConfigFile backup = loadConfigFile(wizard->backup().configPath, link.tables);
    EXPECT_TRUE(backup.ok()) << qPrintable(backup.detail);
    EXPECT_TRUE(QFile::exists(wizard->backup().logoPath));

    // The controller runs the new image.
    link.loadQueue({QStringLiteral(":U04#")}, 1);
    ASSERT_TRUE(pumpUntil([this] { return !link.isRunning(); }));
    EXPECT_EQ(link.tables.FirmwareVersion, 245);
}

TEST_F(FirmwareFlashTest, NoLogoWriteRestoresRegistersOnly)
{
    noLogo = true;
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--power-cycle")}));
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(succeeded) << qPrintable(wizard->failureDetail());
    const QStringList record = sim->record();
    // Commands after the last ":S#" are the restore, where no logo (":L") command may appear.
    const QStringList afterFlash = record.mid(record.lastIndexOf(QStringLiteral(":S#")));
    for (const QString &command : afterFlash)
        EXPECT_FALSE(command.startsWith(QLatin1String(":L"))) << qPrintable(command);
}

TEST_F(FirmwareFlashTest, VerifyFailureEndsInStepMinusOneAt9600)
{
    // The simulator corrupts page 3, so bossac's verify fails and the wizard must return the link
    // to its normal state.
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--power-cycle"), QStringLiteral("--corrupt-page"), "3"}));
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(wizard->failure(), UpdateWizard::Failure::FlashFailed);
    EXPECT_NE(wizard->flashResult().exitCode, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Firmware update failed.")));
    // After the failure the wizard is idle, the port stays open at 9600 baud and raw receive mode
    // is off.
    EXPECT_EQ(wizard->UpdateState, UpdateWizard::kIdle);
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_TRUE(link.isPortOpen());
    EXPECT_FALSE(link.rx.RawMode);
}

TEST_F(FirmwareFlashTest, SilentBootLoaderAsksAndNoFails)
{
    ASSERT_NO_FATAL_FAILURE(start({QStringLiteral("--no-boot-loader")}));
    ASSERT_TRUE(runToEnd());
    // The single question gets No because answers is empty, which ends the run.
    EXPECT_EQ(questions, QStringList({"Device not detected, continue to wait?"}));
    EXPECT_EQ(wizard->failure(), UpdateWizard::Failure::NoBootLoader);
    // "V#" never reaching the simulator shows bossac was not started.
    EXPECT_FALSE(sim->record().contains(QStringLiteral("V#"))) << "bossac never ran";
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_FALSE(link.rx.RawMode);
}

TEST_F(FirmwareFlashTest, ControllerThatNeverComesBackOffersARefresh)
{
    // Without a power cycle the boot loader keeps the line after bossac:
    // ":S#" is never answered. "Try to re-flash device??" Yes probes the
    // boot loader again and runs bossac a second time; then No twice.
    answers << false << true << false << false;
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(questions,
        QStringList({"Device not detected - continue to wait?", "Try to re-flash device??",
            "Device not detected - continue to wait?", "Try to re-flash device??"}));
    EXPECT_EQ(wizard->failure(), UpdateWizard::Failure::NoAnswerAfterFlash);
    EXPECT_TRUE(wizard->Label1().startsWith(QLatin1String("Firmware update failed.\n")));
    EXPECT_TRUE(wizard->Label1().contains(wizard->backup().configPath));
    EXPECT_TRUE(wizard->Label1().contains(QLatin1String("Tools > Restore Backup writes them back")));
    // Two bossac command lines in the log show the Yes answer flashed a second time.
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^\\[bossac\\] bossac -e -w -b -v"))).size(), 2)
        << "flashed again after the re-flash answer";
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_FALSE(link.rx.RawMode);
}

TEST_F(FirmwareFlashTest, BossacMissingFromPathIsReportedBeforeSamba)
{
    // PATH points at an empty folder so bossac is not found. It is restored before any ASSERT, so
    // a failing check cannot leave the process without its PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());
    start({QStringLiteral("--power-cycle")});
    const bool done = runToEnd();
    qputenv("PATH", path);
    ASSERT_TRUE(done);
    EXPECT_EQ(wizard->failure(), UpdateWizard::Failure::BossacMissing);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QLatin1String("install the bossa-cli package")));
    EXPECT_FALSE(sim->record().contains(QStringLiteral(":SAMBA#")));
}

// --- kalvenor-cli firmware ----------------------------------------------------

struct CliImageCase
{
    const char *name;
    QByteArray contents;
    // When true, no file is created at the path.
    bool missing;
    // Text that the command's error output must contain.
    const char *reason;
};

class CliRefusedImageTest : public ::testing::TestWithParam<CliImageCase>
{
};

TEST_P(CliRefusedImageTest, RefusedWithExitCode2AndNothingSent)
{
    const CliImageCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    if (!c.missing) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
    }
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty());
    const CliRun run = runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), path});
    // Exit code 2 means the image was refused before anything was sent.
    EXPECT_EQ(run.exitCode, 2) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << qPrintable(run.err);
    // An empty simulator record proves no command reached the controller.
    EXPECT_TRUE(sim.record().isEmpty());
}

// The oversized image is 8 + 262137 = 262145 bytes, one more than 262144; the reset-handler case
// is 8 + 4088 = 4096 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, CliRefusedImageTest,
    ::testing::Values(CliImageCase {"missing", {}, true, "does not exist"},
        CliImageCase {"empty", {}, false, "is empty"},
        CliImageCase {"larger than any flash", words({0x20004000, 0x00400101}) + QByteArray(262137, '\x33'), false,
            "more than the 262144 bytes"},
        CliImageCase {"text file", textFile(), false, "initial stack pointer, is 0x622F2123"},
        CliImageCase {"random bytes", randomBytes(0x6C078965), false, "does not begin with a processor vector table"},
        CliImageCase {"reset handler outside the image", words({0x20004000, 0x00402001}) + QByteArray(4088, '\x33'),
            false, "points outside the image"}),
    ByCaseName());

// A register that does not answer the read would be saved and written back
// with a stale value: the update stops before the boot loader and names it.
TEST(FirmwareCli, RegisterSilentInTheReadExitsWith3BeforeSamba)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A small image of 1008 bytes: two vector words followed by filler.
    file.write(words({0x20004000, 0x00400101}) + QByteArray(1000, '\x44'));
    file.close();
    // Commands 100 and 200 are :R63# and :RC7#.
    SimProcess sim({QStringLiteral("--drop-every"), QStringLiteral("100")});
    // Backups are written below the temporary folder.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const CliRun run = runCli(
        {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), path}, std::chrono::seconds(120));
    // Exit code 3 is used for registers that did not answer, before the boot loader.
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("These registers did not answer the read: 63, C7.")))
        << qPrintable(run.err);
    EXPECT_FALSE(sim.record().contains(QStringLiteral(":SAMBA#")));
}

TEST(FirmwareCli, OversizedForThisProcessorIsRefusedBeforeSamba)
{
    if (!bossacInstalled())
        GTEST_SKIP() << "bossac is not installed";
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("big.bin"), 300, 200000); // the SAM4S2B has 128 KB
    ASSERT_FALSE(image.isEmpty());
    SimProcess sim;
    const CliRun run = runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), image});
    EXPECT_EQ(run.exitCode, 2) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("more than the 131072 bytes"))) << qPrintable(run.err);
    EXPECT_FALSE(sim.record().contains(QStringLiteral(":SAMBA#")));
}

TEST(FirmwareCli, FlashingFailureExitsWith5AndBossacsLastLines)
{
    if (!bossacInstalled())
        GTEST_SKIP() << "bossac is not installed";
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("fw.bin"), 300, 40000);
    // Page 2 is corrupted, so bossac's verify fails and the tool exits with 5, quoting bossac's
    // lines.
    SimProcess sim({QStringLiteral("--corrupt-page"), QStringLiteral("2")});
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const CliRun run = runCli(
        {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), image}, std::chrono::seconds(120));
    EXPECT_EQ(run.exitCode, 5) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("bossac exit code"))) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("Verify failed"))) << qPrintable(run.err);
}

TEST(FirmwareCli, SilentControllerExitsWith3)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(words({0x20004000, 0x00400101}) + QByteArray(1000, '\x44'));
    file.close();
    // The simulator answers nothing from the first command on, so the update stops before the boot
    // loader.
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("1")});
    const CliRun run = runCli(
        {QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), path}, std::chrono::seconds(120));
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.err);
    EXPECT_FALSE(sim.record().contains(QStringLiteral(":SAMBA#")));
}

TEST(FirmwareCli, UpdateWithYesEndsVerified)
{
    if (!bossacInstalled())
        GTEST_SKIP() << "bossac is not installed";
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("fw.bin"), 300, 40000);
    SimProcess sim({QStringLiteral("--power-cycle")});
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); // the backups land here
    // "--yes" answers the tool's questions, so the update runs unattended.
    const CliRun run
        = runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), image, QStringLiteral("--yes")},
            std::chrono::seconds(150));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // Standard output holds only the completion line; progress and bossac lines go to standard
    // error.
    EXPECT_EQ(run.outLines(), QStringList({"Update Complete"}));
    EXPECT_TRUE(run.err.contains(QLatin1String("bossac: Verify successful"))) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("backup: "))) << qPrintable(run.err);
}

// An earlier update stopped with the controller in its boot loader: the
// command line flashes the image and writes the backup back.
TEST(FirmwareCli, ResumeFlashesAControllerLeftInItsBootLoaderAndRestoresTheBackup)
{
    if (!bossacInstalled())
        GTEST_SKIP() << "bossac is not installed";
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("fw.bin"), 300, 40000);
    SimProcess sim({QStringLiteral("--power-cycle")});
    ASSERT_FALSE(sim.ptyPath().isEmpty());
    const QString backup = dir.filePath(QStringLiteral("unit.cfg"));
    // A register is written before the save, so both the backup and the "before" snapshot include
    // that change.
    ASSERT_EQ(runCliPatiently(sim, {QStringLiteral("send"), QStringLiteral(":W4005000000#")}).exitCode, 0);
    ASSERT_EQ(runCliPatiently(sim, {QStringLiteral("save"), backup}).exitCode, 0);
    const CliRun before = runCliPatiently(sim, {QStringLiteral("read-all")});
    ASSERT_EQ(before.exitCode, 0);
    // ":SAMBA#" gets no answer: the firmware has handed the line over.
    runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("send"), QStringLiteral(":SAMBA#")});

    const CliRun run = runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("firmware"), image,
                                  QStringLiteral("--resume"), backup, QStringLiteral("--yes")},
        std::chrono::seconds(150));
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.outLines(), QStringList({"Update Complete"}));
    EXPECT_TRUE(run.err.contains(QLatin1String("but its boot loader does"))) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("bossac: Verify successful"))) << qPrintable(run.err);
    // The only ":SAMBA#" in the record is the one sent above.
    EXPECT_EQ(sim.record().filter(QStringLiteral(":SAMBA#")).size(), 1) << "the resume sends no :SAMBA# of its own";

    const CliRun after = runCliPatiently(sim, {QStringLiteral("read-all")});
    ASSERT_EQ(after.exitCode, 0);
    // The restored controller reads back the same values as before the update.
    EXPECT_EQ(after.outLines(), before.outLines());
}

TEST(FirmwareCli, ResumeOnAControllerThatAnswersChangesNothing)
{
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("fw.bin"), 300, 40000);
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty());
    const QString backup = dir.filePath(QStringLiteral("unit.cfg"));
    ASSERT_EQ(runCliPatiently(sim, {QStringLiteral("save"), backup}).exitCode, 0);
    // With the controller answering normally, "--resume" is refused with exit code 2.
    const CliRun run = runCliPatiently(
        sim, {QStringLiteral("firmware"), image, QStringLiteral("--resume"), backup, QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, 2) << qPrintable(run.err);
    EXPECT_TRUE(run.err.contains(QLatin1String("no earlier update left it in its boot loader"))) << qPrintable(run.err);
    // No write and no ":SAMBA#" was sent, so the controller is unchanged.
    for (const QString &command : sim.record())
        EXPECT_FALSE(command.startsWith(QLatin1String(":W")) || command == QLatin1String(":SAMBA#"))
            << qPrintable(command);
}
