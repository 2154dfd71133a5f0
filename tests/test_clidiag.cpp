// kalvenor-cli diag and watch against kalvenor-sim over a pseudo-terminal.

#include "tests/support/eventpump.h"
#include "tests/support/qtprint.h"
#include "tests/support/simprocess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Puts the simulator's pseudo-terminal path as the --port option ahead of the given arguments, so
// each run talks to that test's own simulator.
QStringList cliOnSim(const SimProcess &sim, const QStringList &arguments)
{
    return QStringList {QStringLiteral("--port"), sim.ptyPath()} + arguments;
}

// Nine CSV columns: the timestamp, then the eight values that each watch pass reads.
const QString kHeader = QStringLiteral("timestamp,AmbientT,ChipcapT,NTC_Comp,RI1,RI2,ChipcapH,NTC_RAW,HUM_RAW");
// Local time with milliseconds, then eight values with 3 decimals; RI1 and
// RI2 of the simulated controller do not drift.
const QRegularExpression kRow(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3},\d+\.\d{3},\d+\.\d{3},\d+\.\d{3},10000\.000,4700\.000,\d+\.\d{3},\d+\.\d{3},\d+\.\d{3}$)"));

} // namespace

TEST(CliDiag, PrintsTheDiagnosticsDisplayAsLabelledLines)
{
    // The reset cause 3 and chip name given to the simulator come back in the first two expected
    // lines, "Software Reset (3)" and "Processor: SAM4S4B".
    SimProcess sim(
        {QStringLiteral("--reset-cause"), QStringLiteral("3"), QStringLiteral("--chip"), QStringLiteral("SAM4S4B")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCliPatiently(sim, {QStringLiteral("diag")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole stdout is compared line by line, so any added, missing or reordered label fails
    // the test.
    EXPECT_EQ(run.outLines(),
        QStringList({
            "Reset cause: Software Reset (3)",
            "Processor: SAM4S4B",
            "Chip word: 289B09E0",
            "SPI Rate: 1",
            "ADC Min_X: 200",
            "ADC Max_X: 3900",
            "ADC Min_Y: 180",
            "ADC Max_Y: 3850",
            "Features: MODBUS, CO2, Humdity, CE, AO1, AO2",
            "AppId: 1: QAV50/QAD/QAB600",
            "VendorId: 1",
            "Vendor: BRENMARK",
            "Product: QAV50",
            "Debug flags: 00000000 (none)",
            "Debug data [0]=05100000",
            "Debug data [1]=06100000",
            "Debug data [2]=07100000",
            "Debug data [3]=08100000",
            "Debug data [4]=09100000",
            "Debug data [6]=0B100000",
            "Debug data [7]=0C100000",
            "Debug data [8]=0D100000",
            "Debug data [9]=0E100000",
        }));
    // Waits until the simulator has recorded 25 + 9 commands before indexing into the record, then
    // checks the first five and the one at index 24.
    ASSERT_TRUE(sim.waitForRecord(25 + 9));
    EXPECT_EQ(sim.record().mid(0, 5), QStringList({":D01#", ":D02#", ":D03#", ":S#", ":R01#"}));
    EXPECT_EQ(sim.record().at(24), QStringLiteral(":D0A#"));
}

// With ":S#" going unanswered, the command is expected to fail with exit 3, print nothing on
// stdout and name the unanswered command on stderr.
TEST(CliDiag, SilentControllerPrintsNothingAndExitsThree)
{
    SimProcess sim({QStringLiteral("--drop-letters"), QStringLiteral("S")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("diag")}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(":S#"))) << run.err.toStdString();
}

TEST(CliWatch, CountRowsOfCsvThenExitsZero)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // --interval 0 runs the passes back to back, and --count 3 ends the run by itself, so exit 0
    // is expected.
    const CliRun run = runCliPatiently(sim,
        {QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--interval"),
            QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // One header plus one row per counted pass: 1 + 3 = 4 lines.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], kHeader);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(kRow.match(lines[i]).hasMatch()) << lines[i].toStdString();
    // Each pass sends eight reads, one per value column, so three passes leave 3 × 8 = 24
    // commands; the first eight give the order within one pass.
    ASSERT_TRUE(sim.waitForRecord(24));
    EXPECT_EQ(
        sim.record().mid(0, 8), QStringList({":I04#", ":I02#", ":I05#", ":I06#", ":I07#", ":I03#", ":I08#", ":I10#"}));
    // Exactly 24 means no command was sent beyond the counted passes.
    EXPECT_EQ(sim.record().size(), 24);
}

TEST(CliWatch, CtrlCEndsCleanlyAfterTheCurrentRow)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QProcess cli;
    cli.start(binPath(QStringLiteral("kalvenor-cli")),
        cliOnSim(sim, {QStringLiteral("watch"), QStringLiteral("--interval"), QStringLiteral("50")}));
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray out;
    // Reads stdout until the header and at least two rows have arrived, so the signal reaches a
    // watch that is already running.
    ASSERT_TRUE(pumpUntil([&] {
        out += cli.readAllStandardOutput();
        return out.count('\n') >= 3;
    }));
    ::kill(pid_t(cli.processId()), SIGINT);
    ASSERT_TRUE(pumpUntil([&] { return cli.state() == QProcess::NotRunning; }));
    out += cli.readAllStandardOutput();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // A trailing newline shows the last row was finished before exit; each row, however many there
    // are, must still match kRow.
    ASSERT_TRUE(out.endsWith('\n')) << "no half-written row";
    const QStringList lines = QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), kHeader);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(kRow.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST(CliWatch, ValueWithoutReplyIsLeftEmptyAndExitsThree)
{
    // The last command of every pass (":I10#", HUM_RAW) goes unanswered.
    SimProcess sim({QStringLiteral("--drop-every"), QStringLiteral("8")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim,
        {QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--interval"),
            QStringLiteral("0")}));
    EXPECT_EQ(run.exitCode, 3);
    const QStringList lines = run.outLines();
    ASSERT_EQ(lines.size(), 3);
    // Each row keeps nine fields even with HUM_RAW missing, so the columns stay aligned with the
    // header, and an answered value such as AmbientT is still filled.
    for (int i = 1; i < 3; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 9);
        EXPECT_TRUE(fields[8].isEmpty()) << "HUM_RAW, the eighth read, did not answer: " << lines[i].toStdString();
        EXPECT_FALSE(fields[1].isEmpty());
    }
    EXPECT_TRUE(run.err.contains(QStringLiteral(":I10#"))) << run.err.toStdString();
}

TEST(CliWatch, SilentControllerExitsThreeAfterTheHeader)
{
    // --silent-from 1 is expected to keep the controller quiet from its first command, so the
    // header is printed and no row follows it.
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("1")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("watch")}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.outLines(), QStringList({kHeader}));
}

// One usage error: the gtest case name, the arguments after --port, and a fragment that stderr
// must contain.
struct UsageCase
{
    const char *name;
    QStringList arguments;
    const char *message;
};

class CliWatchUsage : public ::testing::TestWithParam<UsageCase>
{
};

// /dev/ttyGONE is not expected to exist; exit 2 with the usage message shows the arguments were
// rejected before the port was opened.
TEST_P(CliWatchUsage, ExitsTwoBeforeOpeningThePort)
{
    const CliRun run
        = runCli(QStringList {QStringLiteral("--port"), QStringLiteral("/dev/ttyGONE")} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().message))) << run.err.toStdString();
}

// The lambda uses each case's name as the gtest parameter name, so these names must stay valid
// gtest identifiers, with no spaces.
INSTANTIATE_TEST_SUITE_P(Cli, CliWatchUsage,
    ::testing::Values(UsageCase {"CountZero", {"watch", "--count", "0"}, "--count needs a whole number"},
        UsageCase {"CountText", {"watch", "--count", "many"}, "--count needs a whole number"},
        UsageCase {"NegativeInterval", {"watch", "--interval", "-5"}, "--interval needs milliseconds"},
        UsageCase {"CountOnDiag", {"diag", "--count", "2"}, "options of watch only"},
        UsageCase {"DiagTakesNoOperand", {"diag", "extra"}, "usage: kalvenor-cli"}),
    [](const auto &info) { return std::string(info.param.name); });
