// The real bossac (Debian package bossa-cli) against the simulated
// controller's boot loader, on a pseudo-terminal: the road the firmware
// update takes, from ":SAMBA#" to a controller that runs the new image.

#include "sim/firmwareimage.h"
#include "sim/simulatedport.h"
#include "tests/support/casename.h"
#include "tests/support/eventpump.h"
#include "tests/support/simprocess.h"
#include "tests/support/testfiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct BossacRun
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error; progress lines end in '\r'
};

QString bossacProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("bossac"));
}

// Serial mode (-U0) as the firmware update runs it; the event loop runs
// meanwhile, so an in-process simulator keeps serving its terminal.
BossacRun runBossac(const QString &device, const QStringList &options)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(bossacProgram(), QStringList {QStringLiteral("-U0"), QStringLiteral("-p"), device} + options);
    BossacRun run;
    run.finished = pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 120s);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// Writes to the terminal as the tool's serial port would.
void sendTo(const QString &device, const QByteArray &bytes)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << device.toStdString();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// Sends the command until a reply ending in '#' comes back or the deadline
// passes (the controller may still be restarting); the reply, or what came.
QByteArray askUntilAnswered(const QString &device, const QByteArray &command, std::chrono::milliseconds deadline = 10s)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return "cannot open " + device.toLocal8Bit();
    QByteArray reply;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!reply.endsWith('#') && std::chrono::steady_clock::now() < end) {
        reply.clear();
        if (::write(fd, command.constData(), size_t(command.size())) != command.size())
            break;
        pollfd wait {fd, POLLIN, 0};
        while (!reply.endsWith('#') && ::poll(&wait, 1, 300) > 0) {
            char chunk[64];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            reply += QByteArray(chunk, n);
        }
    }
    ::close(fd);
    return reply;
}

class Bossac : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bossacProgram().isEmpty()) << "bossac is not on PATH: install the bossa-cli package "
                                                   "(scripts/setup.sh does)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // A 128 KB image reporting version 2.50.
    QString image()
    {
        const QString path = m_dir.filePath(QStringLiteral("firmware.bin"));
        writeFile(path, firmwareimage::make(250, 128 * 1024));
        return path;
    }

    // kalvenor-sim with its boot loader started, as the wizard's ":SAMBA#" does.
    QString bootLoaderOf(SimProcess &sim)
    {
        EXPECT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
        sendTo(sim.ptyPath(), ":SAMBA#");
        EXPECT_TRUE(sim.waitForRecord(1));
        return sim.ptyPath();
    }

    QTemporaryDir m_dir;
};

TEST(SimImageWriter, WritesAnImageOfTheSizeWithItsVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.bin"));
    QProcess sim;
    sim.start(binPath(QStringLiteral("kalvenor-sim")),
        {QStringLiteral("--write-image"), path, QStringLiteral("--image-version"), QStringLiteral("275"),
            QStringLiteral("--image-size"), QStringLiteral("65536")});
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QByteArray image = fileContents(path);
    EXPECT_EQ(image.size(), 65536);
    EXPECT_EQ(image.mid(0x100, 6), QByteArray("KVFW\x13\x01", 6));
    EXPECT_EQ(firmwareimage::versionOf(image), 275);
}

struct IdentifyCase
{
    const char *name;
    const char *chip;
    const char *device;
    const char *pages;
    const char *size;
};

class BossacIdentifies : public Bossac, public ::testing::WithParamInterface<IdentifyCase>
{
};

TEST_P(BossacIdentifies, ProcessorWithItsFlash)
{
    SimProcess sim({QStringLiteral("--chip"), QLatin1String(GetParam().chip)});
    const BossacRun run = runBossac(bootLoaderOf(sim), {QStringLiteral("-i")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String(GetParam().device))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String(GetParam().pages))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String(GetParam().size))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("Boot Flash   : false"))) << "the switch boots from the ROM";
}

const IdentifyCase kIdentifyCases[] = {
    {"SAM3N2B", "SAM3N2B", "Device       : ATSAM3N2", "Pages        : 512", "Total Size   : 128KB"},
    {"SAM4S2B", "SAM4S2B", "Device       : ATSAM4S2", "Pages        : 256", "Total Size   : 128KB"},
    {"SAM4S4B", "SAM4S4B", "Device       : ATSAM4S4", "Pages        : 512", "Total Size   : 256KB"},
};

INSTANTIATE_TEST_SUITE_P(Sim, BossacIdentifies, ::testing::ValuesIn(kIdentifyCases), ByCaseName());

TEST_F(Bossac, UnlockThenFlashAndThePowerCycledControllerRunsTheImage)
{
    SimProcess sim({QStringLiteral("--power-cycle"), QStringLiteral("--restart-ms"), QStringLiteral("0")});
    const QString device = bootLoaderOf(sim);

    const BossacRun unlock = runBossac(device, {QStringLiteral("-u")});
    EXPECT_EQ(unlock.exitCode, 0) << unlock.output.toStdString();
    const BossacRun flash = runBossac(
        device, {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), image()});
    ASSERT_TRUE(flash.finished);
    EXPECT_EQ(flash.exitCode, 0) << flash.output.toStdString();
    EXPECT_TRUE(flash.output.contains(QLatin1String("(256/256 pages)")));
    EXPECT_TRUE(flash.output.contains(QLatin1String("Verify successful")));

    // 250 little-endian, as the controller sends every value.
    EXPECT_EQ(askUntilAnswered(device, ":U04#"), "!U04FA000000#");
    EXPECT_EQ(askUntilAnswered(device, ":S#"), "!S00000000#") << "power-up reset cause";
    const QStringList record = sim.record();
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.first(), QStringLiteral(":SAMBA#"));
    EXPECT_TRUE(record.contains(QStringLiteral("N#"))) << "bossac's own probe";
}

TEST_F(Bossac, ResetOptionStartsTheImageAtOnce)
{
    SimProcess sim(
        {QStringLiteral("--chip"), QStringLiteral("SAM3N2B"), QStringLiteral("--restart-ms"), QStringLiteral("0")});
    const BossacRun run = runBossac(bootLoaderOf(sim),
        {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), QStringLiteral("-R"),
            image()});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(askUntilAnswered(sim.ptyPath(), ":U04#"), "!U04FA000000#");
}

TEST_F(Bossac, CorruptedPageFailsTheVerifyAndLeavesTheBootFlagClear)
{
    SimProcess sim({QStringLiteral("--corrupt-page"), QStringLiteral("17")});
    const QString device = bootLoaderOf(sim);
    const BossacRun run = runBossac(
        device, {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), image()});
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("Verify failed"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("Page errors: 1")));

    const BossacRun info = runBossac(device, {QStringLiteral("-i")});
    EXPECT_TRUE(info.output.contains(QLatin1String("Boot Flash   : false"))) << info.output.toStdString();
}

TEST_F(Bossac, SilentBootLoaderIsNotFound)
{
    SimProcess sim({QStringLiteral("--no-boot-loader")});
    const BossacRun run = runBossac(bootLoaderOf(sim), {QStringLiteral("-i")});
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QLatin1String("No device found"))) << run.output.toStdString();
}

// The in-process controller the tool offers as "SIMULATOR" lends its line to
// bossac through a terminal and takes it back.
TEST_F(Bossac, InProcessControllerIsFlashedThroughItsTerminal)
{
    SimOptions options;
    options.powerCycleAfterFlash = true;
    options.restartSilence = 0ms;
    SimulatedPort port(options);
    ASSERT_TRUE(port.open(QString::fromLatin1(kSimulatorPortName), 9600).ok());
    port.write(":SAMBA#");
    // The wizard's probe, as it sends it before handing the line over.
    ASSERT_TRUE(port.setBaudRate(115200));
    QByteArray line;
    port.write("N#");
    EXPECT_TRUE(pumpUntil([&] { return (line += port.readAll()).size() >= 2; }));
    EXPECT_EQ(line, "\n\r");
    port.close();

    QString error;
    const QString device = port.openTerminal(&error);
    ASSERT_FALSE(device.isEmpty()) << error.toStdString();
    EXPECT_EQ(port.terminalPath(), device);
    const QByteArray firmware = firmwareimage::make(250, 128 * 1024);
    const QString path = m_dir.filePath(QStringLiteral("inprocess.bin"));
    writeFile(path, firmware);
    const BossacRun run = runBossac(
        device, {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), path});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(port.session().flash().contents(), firmware);
    EXPECT_TRUE(port.session().flash().bootFromFlash());

    ASSERT_TRUE(port.open(QString::fromLatin1(kSimulatorPortName), 9600).ok());
    EXPECT_TRUE(port.terminalPath().isEmpty()) << "opening the port ends the terminal";
    // Asked again after each quiet spell: a steady stream of bytes would keep
    // the line from ever being quiet enough for the power cycle.
    QByteArray received;
    QElapsedTimer sinceAsked;
    const bool answered = pumpUntil([&] {
        if (received.isEmpty() && (!sinceAsked.isValid() || sinceAsked.elapsed() > 300)) {
            port.write(":U04#");
            sinceAsked.start();
        }
        received += port.readAll();
        return received.endsWith('#');
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(received, "!U04FA000000#");
}

// A run stopped half-way (the wizard's Cancel) leaves the boot loader in
// ROM: once it has given up the broken transfer, bossac starts again from
// the beginning and completes.
TEST_F(Bossac, StoppedRunCanBeRepeated)
{
    SimulatedPort port;
    ASSERT_TRUE(port.open(QString::fromLatin1(kSimulatorPortName), 9600).ok());
    port.write(":SAMBA#");
    port.close();
    QString error;
    const QString device = port.openTerminal(&error);
    ASSERT_FALSE(device.isEmpty()) << error.toStdString();
    const QString firmware = image();

    QProcess stopped;
    stopped.setProcessChannelMode(QProcess::MergedChannels);
    stopped.start(bossacProgram(),
        {QStringLiteral("-U0"), QStringLiteral("-p"), device, QStringLiteral("-e"), QStringLiteral("-w"),
            QStringLiteral("-v"), firmware});
    QByteArray output;
    EXPECT_TRUE(pumpUntil([&] { return (output += stopped.readAll()).contains("(20/256 pages)"); }, 60s));
    stopped.kill();
    stopped.waitForFinished();

    // bossac -i fails while the boot loader still waits for the stopped
    // transfer, and succeeds once it has given up.
    EXPECT_TRUE(pumpUntil([&] { return runBossac(device, {QStringLiteral("-i")}).exitCode == 0; }, 30s));
    const BossacRun again = runBossac(
        device, {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), firmware});
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(port.session().flash().contents(), fileContents(firmware));
}

} // namespace
