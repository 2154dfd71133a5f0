// kalvenor-cli co2 against kalvenor-sim over a pseudo-terminal: the CO2
// sensor behind the simulated controller's pass-through, through the real
// serial port code.

#include "tests/support/casename.h"
#include "tests/support/eventpump.h"
#include "tests/support/qtprint.h"
#include "tests/support/simprocess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// Prepends --port and the simulator's pseudo-terminal path, so every CLI run in these tests goes
// through the real serial port code to the simulator and not to a device.
QStringList cliOnSim(const SimProcess &sim, const QStringList &arguments)
{
    return QStringList {QStringLiteral("--port"), sim.ptyPath()} + arguments;
}

// The controller answers its own protocol: it was not left in the pass-through.
void expectControllerAnswers(const SimProcess &sim)
{
    // The reply is compared as exact text, so only an answer in the controller's own protocol to
    // this read passes.
    const CliRun run = runCliPatiently(sim, {QStringLiteral("send"), QStringLiteral(":R01#")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[Rx] !R012AD00010#"))) << run.out.toStdString();
}

// These are the eight lines the simulator's default sensor settings print after the current level
// line. The current level is left out because it varies and is matched by pattern instead. Two
// tests compare against this list, so both must produce identical text.
const QStringList kSettingsShown = {
    QStringLiteral("Filter: 16"),
    QStringLiteral("Ambient Concentration: 400 ppm"),
    QStringLiteral("Initial AutoCalibration Interval: 1 days (raw 12096)"),
    QStringLiteral("AutoCalibration Interval: 8 days (raw 13824)"),
    QStringLiteral("AutoCalibration Concentration: 400 ppm"),
    QStringLiteral("AutoCalibration Status: Enabled (1)"),
    QStringLiteral("AutoCalibration Proportion: 50"),
    QStringLiteral("AutoCalibration Threshold: 100 ppm"),
};

} // namespace

// The help output must name each co2 action, the --yes option, the setting names and the 130 exit
// code line.
TEST(Co2CliUsage, HelpNamesTheCo2Commands)
{
    const CliRun run = runCli({QStringLiteral("--help")});
    // The output is only read once the run has finished.
    ASSERT_TRUE(run.finished);
    for (const char *word : {"co2 show", "co2 set NAME VALUE", "co2 calibrate", "--yes", "initial-days",
             "interval-days", "autocal (on or off)", "130  stopped by Ctrl-C or SIGTERM"})
        EXPECT_TRUE(run.out.contains(QLatin1String(word))) << word;
}

// One usage error case. The name labels the parameterised test, and errorContains is a substring
// that must appear in stderr.
struct Co2UsageCase
{
    const char *name;
    QStringList arguments;
    const char *errorContains;
};

class Co2CliUsageError : public ::testing::TestWithParam<Co2UsageCase>
{
};

TEST_P(Co2CliUsageError, ExitsTwoBeforeTouchingThePort)
{
    // The port points at a path that does not exist. For a case to pass, the usage error must come
    // with exit code 2 rather than an error from opening the port.
    const CliRun run
        = runCli(QStringList {QStringLiteral("--port"), QStringLiteral("/nonexistent/tty")} + GetParam().arguments);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().errorContains))) << run.err.toStdString();
}

// The last case checks that --yes on a command outside co2 gets the broader message, which also
// lists firmware and restore.
INSTANTIATE_TEST_SUITE_P(Co2, Co2CliUsageError,
    ::testing::Values(
        Co2UsageCase {"no action", {QStringLiteral("co2")}, "co2 show | set NAME VALUE | calibrate [--yes]"},
        Co2UsageCase {"unknown action", {QStringLiteral("co2"), QStringLiteral("zero")}, "usage:"},
        Co2UsageCase {"set without value", {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("ambient")},
            "co2 set NAME VALUE"},
        Co2UsageCase {"unknown setting",
            {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("speed"), QStringLiteral("5")},
            "unknown CO2 setting speed"},
        Co2UsageCase {"value not a number",
            {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("ambient"), QStringLiteral("lots")},
            "ambient takes a number"},
        Co2UsageCase {"autocal neither on nor off",
            {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("autocal"), QStringLiteral("1")},
            "autocal takes on or off"},
        Co2UsageCase {"filter with text",
            {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("filter"), QStringLiteral("8G")},
            "filter takes a whole number"},
        Co2UsageCase {"yes on show", {QStringLiteral("co2"), QStringLiteral("show"), QStringLiteral("--yes")},
            "--yes is an option of co2 calibrate only"},
        Co2UsageCase {"yes elsewhere", {QStringLiteral("identify"), QStringLiteral("--yes")},
            "--yes is an option of co2 calibrate, firmware and restore only"}),
    ByCaseName());

TEST(Co2CliOnSim, ShowPrintsEverySettingAndLeavesThePassThrough)
{
    SimProcess sim;
    // An empty pty path means the simulator failed to start, and startError carries the reason.
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("show")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // Nine lines are expected: one current level line, then the eight settings in kSettingsShown.
    ASSERT_EQ(lines.size(), 9) << run.out.toStdString();
    // The level digits are not fixed, so only the shape of the line is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Current CO2 Level: \\d+ ppm$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), kSettingsShown);
    // The simulator records exactly these two controller commands, in this order. Any extra
    // controller command would fail the test.
    EXPECT_EQ(sim.record(), (QStringList {QStringLiteral(":R01#"), QStringLiteral(":SZ#")}));
    expectControllerAnswers(sim);
}

TEST(Co2CliOnSim, SplitAndGatheredSensorLinesGiveTheSameSettings)
{
    // The simulator is started with --co2-split 3 and --co2-gather-ms 150, so the sensor's replies
    // reach the CLI chunked differently. The parsed settings must still match the default run line
    // for line.
    SimProcess sim(
        {QStringLiteral("--co2-split"), QStringLiteral("3"), QStringLiteral("--co2-gather-ms"), QStringLiteral("150")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("show")}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // mid(1) drops the current level line, which varies between runs.
    EXPECT_EQ(run.outLines().mid(1), kSettingsShown);
}

TEST(Co2CliOnSim, SetWritesTheLimitedValueAndReadsItBack)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // Asking for ambient 6000 still exits 0. The limited value 5000 is written and printed on
    // stdout, and the substitution is reported on stderr.
    const CliRun set = runCli(cliOnSim(
        sim, {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("ambient"), QStringLiteral("6000")}));
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(set.outLines(), QStringList {QStringLiteral("Ambient Concentration: 5000 ppm")});
    EXPECT_TRUE(set.err.contains(QStringLiteral("ambient 6000 is out of range; 5000 was written instead")))
        << set.err.toStdString();

    const CliRun days = runCli(cliOnSim(
        sim, {QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("interval-days"), QStringLiteral("10")}));
    EXPECT_EQ(days.exitCode, 0) << days.err.toStdString();
    // The raw interval is the day count times 1728: 8 days give 13824 in the defaults, and 10 days
    // give 17280 here.
    EXPECT_EQ(days.outLines(), QStringList {QStringLiteral("AutoCalibration Interval: 10 days (raw 17280)")});

    // A separate show run reads the values back, so the new ambient value must have stayed in the
    // simulator between processes.
    const CliRun show = runCli(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("show")}));
    EXPECT_TRUE(show.outLines().contains(QStringLiteral("Ambient Concentration: 5000 ppm")));
    EXPECT_TRUE(show.outLines().contains(QStringLiteral("Initial AutoCalibration Interval: 3 days (raw 12096)")))
        << show.out.toStdString();
    expectControllerAnswers(sim);
}

TEST(Co2CliOnSim, AControllerWithoutTheSensorIsRefused)
{
    // This product configuration makes the CLI report that the controller has no CO2 sensor, with
    // exit code 2.
    SimProcess sim({QStringLiteral("--product-config"), QStringLiteral("0x1000D022")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("show")}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("has no CO2 sensor"))) << run.err.toStdString();
    // Only the first command reaches the simulator. The second command seen in the show test is
    // absent, which is what the message calls asking for the pass-through.
    EXPECT_EQ(sim.record(), QStringList {QStringLiteral(":R01#")}) << "no pass-through asked for";
}

TEST(Co2CliOnSim, CalibrateWithYesSendsWithoutAsking)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run
        = runCli(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("calibrate"), QStringLiteral("--yes")}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Calibration to the ambient concentration was sent (G).")));
    // The check is loose: any level whose digits start with 4 passes.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Current CO2 Level: 4"))) << "near the ambient 400 ppm";
    expectControllerAnswers(sim);
}

// The name labels the case, and signal is sent to the CLI while it reads the sensor.
struct StopSignalCase
{
    const char *name;
    int signal;
};

class Co2CliStopped : public ::testing::TestWithParam<StopSignalCase>
{
};

// A hang-up is a closed terminal or ssh session: the controller must not be
// left answering nothing.
TEST_P(Co2CliStopped, WhileReadingStillLeavesThePassThrough)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QProcess cli;
    cli.setProgram(binPath(QStringLiteral("kalvenor-cli")));
    cli.setArguments(cliOnSim(sim, {QStringLiteral("co2"), QStringLiteral("show")}));
    cli.start();
    ASSERT_TRUE(cli.waitForStarted());
    // Waiting for two recorded commands ensures the pass-through was requested, so the signal
    // arrives while the CLI is inside it.
    ASSERT_TRUE(sim.waitForRecord(2)) << "the pass-through was never entered";
    ::kill(pid_t(cli.processId()), GetParam().signal);
    // The event loop is pumped until the CLI process has ended.
    ASSERT_TRUE(pumpUntil([&] { return cli.state() == QProcess::NotRunning; }));
    // NormalExit with code 130 shows the CLI caught the signal and exited itself, instead of being
    // ended by the signal.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_TRUE(cli.readAllStandardError().contains("told to leave the CO2 pass-through"));
    expectControllerAnswers(sim);
}

// Each of the four stop signals must give the same exit code and still leave the pass-through.
INSTANTIATE_TEST_SUITE_P(Co2, Co2CliStopped,
    ::testing::Values(StopSignalCase {"SIGTERM", SIGTERM}, StopSignalCase {"SIGINT", SIGINT},
        StopSignalCase {"SIGHUP", SIGHUP}, StopSignalCase {"SIGQUIT", SIGQUIT}),
    ByCaseName());

// co2 set ambient 1234 (400 before: high byte 1 -> 4, low byte 144 -> 210)
// stopped once "P 10 4" is out and its echo is still on its way.
struct BetweenBytesCase
{
    // The name labels the case.
    const char *name;
    // The delay passed to --co2-echo-ms, kept as text because it goes straight into the
    // simulator's arguments.
    const char *echoMs;
    const char *shown; // the ambient concentration afterwards
};

class Co2CliStoppedBetweenBytes : public ::testing::TestWithParam<BetweenBytesCase>
{
};

TEST_P(Co2CliStoppedBetweenBytes, LeavesTheOldOrTheNewValueNeverAMix)
{
    // The simulator delays the sensor's echo by echoMs, which opens the window between the high
    // and low byte writes.
    SimProcess sim({QStringLiteral("--co2-echo-ms"), QLatin1String(GetParam().echoMs)});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    // The traffic log lives in a temporary directory that is removed when dir goes out of scope.
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    QProcess cli;
    cli.setProgram(binPath(QStringLiteral("kalvenor-cli")));
    cli.setArguments(cliOnSim(sim,
        {QStringLiteral("--log"), log, QStringLiteral("co2"), QStringLiteral("set"), QStringLiteral("ambient"),
            QStringLiteral("1234")}));
    cli.start();
    ASSERT_TRUE(cli.waitForStarted());
    // The log is reopened on each poll. This returns true once the high byte write "P 10 4" has
    // been sent, before its echo arrives.
    const auto logged = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("[Tx] P 10 4\r\n");
    };
    // A 20 second limit is given for the CLI to reach the high byte write.
    ASSERT_TRUE(pumpUntil(logged, std::chrono::seconds(20))) << "the high byte never went out";
    ::kill(pid_t(cli.processId()), SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return cli.state() == QProcess::NotRunning; }));
    // The stop gives exit code 130 whichever value ends up stored.
    EXPECT_EQ(cli.exitCode(), 130) << cli.readAllStandardError().toStdString();

    const CliRun show = runCliPatiently(sim, {QStringLiteral("co2"), QStringLiteral("show")});
    EXPECT_EQ(show.exitCode, 0) << show.err.toStdString();
    // The ambient value must be either 400 (1 × 256 + 144) or 1234 (4 × 256 + 210). A mix such as
    // the new high byte with the old low byte, 4 × 256 + 144 = 1168, fails this check.
    EXPECT_TRUE(show.outLines().contains(QStringLiteral("Ambient Concentration: %1 ppm").arg(GetParam().shown)))
        << show.out.toStdString();
    expectControllerAnswers(sim);
}

// With a 500 ms echo the stop is expected to leave the new value 1234. With a 4000 ms echo it is
// expected to leave the old 400.
INSTANTIATE_TEST_SUITE_P(Co2, Co2CliStoppedBetweenBytes,
    ::testing::Values(BetweenBytesCase {"echo within a second, the new value", "500", "1234"},
        BetweenBytesCase {"echo too late, the old value", "4000", "400"}),
    ByCaseName());
