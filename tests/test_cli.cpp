// kalvenor-cli against kalvenor-sim over a pseudo-terminal: both programs as
// they are shipped, talking through the real serial port code.

#include "tests/support/casename.h"
#include "tests/support/eventpump.h"
#include "tests/support/ptypair.h"
#include "tests/support/qtprint.h"
#include "tests/support/simprocess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Runs the command-line tool as a separate process against a simulator on a pseudo-terminal, then
// checks exit codes, standard output, standard error, written files and the commands the simulator
// recorded. Helpers at the top build the port arguments, read and write CRLF-separated files, and
// find unanswered commands in a traffic log. recordUpToBarrier sends one extra command and waits
// for it, so a test can compare the simulator's whole record. Fixtures own a simulator and a
// temporary folder, and parameterised suites run one test body over a table of cases. Simulator
// options bring in silence, dropped replies, garbage, split replies, restarts and hang-ups.
const QString kCliName = QStringLiteral("kalvenor-cli: ");

// Puts --port and the simulator's pseudo-terminal path in front of the tool's arguments, so the
// call talks to that simulator and not to a stored setting.
QStringList cliOnSim(const SimProcess &sim, const QStringList &arguments)
{
    return QStringList {QStringLiteral("--port"), sim.ptyPath()} + arguments;
}

// Splits at CRLF and drops empty pieces, so a trailing CRLF adds no empty last line. Bytes are
// read as Latin-1. A file that cannot be opened gives an empty list, which callers then see as a
// size or content mismatch.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Joins with CRLF and adds one final CRLF, the layout readLines undoes. Truncate keeps no tail of
// a longer earlier content. A failed open only returns from this helper, because ASSERT in a void
// function does not end the calling test.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

// Commands without a "[Rx] " line right after their "[Tx] " line.
QStringList unansweredInLog(const QStringList &lines)
{
    QStringList unanswered;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A [Tx] line counts as unanswered when it is the last line or the next line is not [Rx].
        // mid(5) strips the five-character "[Tx] " prefix. Example: Tx A, Tx B, Rx b yields only
        // A.
        if (lines[i].startsWith(QStringLiteral("[Tx] "))
            && (i + 1 == lines.size() || !lines[i + 1].startsWith(QStringLiteral("[Rx] "))))
            unanswered << lines[i].mid(5);
    }
    return unanswered;
}

// The simulator reads the pseudo-terminal on its own time; a command that the
// tool wrote just before it ended may not be recorded yet. A later command
// that is recorded proves everything before it is.
QStringList recordUpToBarrier(SimProcess &sim)
{
    // The barrier goes through the same patient runner as the other simulator runs. A failing exit
    // code only marks the test; the wait below still happens.
    const CliRun barrier = runCliPatiently(sim, {QStringLiteral("send"), QStringLiteral(":U04#")});
    EXPECT_EQ(barrier.exitCode, 0) << barrier.err.toStdString();
    // Polls until the record's last entry is the barrier. A false result means it never arrived,
    // and the record returned may then be incomplete.
    EXPECT_TRUE(pumpUntil([&] { return sim.record().endsWith(QStringLiteral(":U04#")); }));
    QStringList record = sim.record();
    // Removes only this barrier's own entry. The :U04# of an earlier barrier stays in later
    // records, and one test skips it by hand.
    record.removeLast();
    return record;
}

// ---------------------------------------------------------------------------
// Command line, help and usage errors: nothing reaches a port.

TEST(CliUsage, HelpDocumentsEveryCommandAndExitCode)
{
    // --help needs no port: it must end with exit 0 and print to standard output.
    const CliRun run = runCli({QStringLiteral("--help")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Every command, option and the SIMULATOR name must occur somewhere in the help text. A
    // failure prints the missing word.
    for (const char *word : {"ports", "send CMD...", "read-all", "read-flash", "identify", "save FILE", "--all-nonvol",
             "load FILE", "--dry-run", "--allow-unread", "diff FILE [FILE2]", "--all", "show FILE", "--port PORT",
             "--log FILE", "SIMULATOR", "restore FILE.cfg", "--logo FILE.lgo", "--other-unit"})
        EXPECT_TRUE(run.out.contains(QLatin1String(word))) << word;
    // Each exit code must start a line indented by two spaces and be followed by two spaces, as in
    // a table row. For 3 the pattern is newline, two spaces, 3, two spaces, so a 3 inside other
    // text does not match.
    for (int code : {0, 1, 2, 3, 4, 7})
        EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("\\n  %1  ").arg(code)))) << code;
}

// One usage-error row: a test-name suffix, the arguments placed after the fixed --port, and a
// piece of the single expected error line.
struct UsageCase
{
    const char *name;
    QStringList arguments;
    const char *errorContains;
};

// Empty parameterised fixture; its rows come from kUsageCases.
class CliUsageError : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(CliUsageError, ExitsTwoWithOneClearLine)
{
    // A port that does not exist: had the command got as far as opening it,
    // the exit code would be 4.
    const CliRun run
        = runCli(QStringList {QStringLiteral("--port"), QStringLiteral("/nonexistent/tty")} + GetParam().arguments);
    ASSERT_TRUE(run.finished);
    // Exit 2 with empty standard output and exactly one line on standard error. That line begins
    // with the program prefix, and the row's text only has to occur within it.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(kCliName));
    EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().errorContains))) << run.err.toStdString();
}

// Every row runs behind --port /nonexistent/tty. So DiffOfTwoFilesWithAPort is refused for naming
// a port as well as two files. The restore rows prove their file is checked before the port,
// because an open would have given exit 4. The README from the source tree exists but lacks the
// header.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}, "no command given"},
    {"UnknownCommand", {QStringLiteral("read-everything")}, "unknown command read-everything"},
    {"UnknownOption", {QStringLiteral("--baud"), QStringLiteral("read-all")}, "unknown option --baud"},
    {"PortWithoutValue", {QStringLiteral("read-all"), QStringLiteral("--port")}, "--port needs a value"},
    {"SendWithoutCommands", {QStringLiteral("send")}, "usage: kalvenor-cli [--port PORT] [--log FILE] send CMD..."},
    {"CommandWithoutFraming", {QStringLiteral("send"), QStringLiteral("R01")}, "'R01' is not a controller command"},
    {"CommandWithTwoEnds", {QStringLiteral("send"), QStringLiteral(":R01#:R02#")}, "'#' ends a command"},
    {"CommandWithBlank", {QStringLiteral("send"), QStringLiteral(":R 1#")}, "only printable ASCII"},
    {"ReadAllWithOperand", {QStringLiteral("read-all"), QStringLiteral("x")}, "usage:"},
    {"SaveWithoutFile", {QStringLiteral("save")}, "save FILE [--all-nonvol]"},
    {"DryRunOnSave", {QStringLiteral("save"), QStringLiteral("a.cfg"), QStringLiteral("--dry-run")},
        "--dry-run is an option of load only"},
    {"AllOnLoad", {QStringLiteral("load"), QStringLiteral("a.cfg"), QStringLiteral("--all")},
        "--all is an option of diff only"},
    {"DiffOfTwoFilesWithAPort", {QStringLiteral("diff"), QStringLiteral("a.cfg"), QStringLiteral("b.cfg")},
        "diff compares two files, or one file with the controller on --port, not both"},
    {"DiffOfThreeFiles", {QStringLiteral("diff"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
        "usage: kalvenor-cli [--port PORT] [--log FILE] diff FILE [FILE2] [--all]"},
    {"AllNonvolOnLoad", {QStringLiteral("load"), QStringLiteral("a.cfg"), QStringLiteral("--all-nonvol")},
        "--all-nonvol is an option of save only"},
    {"OtherUnitOnLoad", {QStringLiteral("load"), QStringLiteral("a.cfg"), QStringLiteral("--other-unit")},
        "--other-unit is an option of restore only"},
    {"RestoreWithoutFile", {QStringLiteral("restore")}, "restore FILE.cfg [--logo FILE.lgo]"},
    {"RestoreOfAMissingFile", {QStringLiteral("restore"), QStringLiteral("/nonexistent/a.cfg")},
        "/nonexistent/a.cfg cannot be read"},
    {"RestoreOfANonConfigFile", {QStringLiteral("restore"), QStringLiteral(KALVENOR_SOURCE_DIR "/README.md")},
        "is not the header \"#CFG_Format=1\""},
};

// Each row's name becomes the test-name suffix, so names must be unique and valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cli, CliUsageError, ::testing::ValuesIn(kUsageCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CliUsage, TooManyCommandsForTheQueueAreRefused)
{
    QStringList arguments {QStringLiteral("--port"), QStringLiteral("/nonexistent/tty"), QStringLiteral("send")};
    // 261 commands is one more than the limit the message states. The refusal comes with exit 2
    // before the nonexistent port is touched. 260 itself is not tried here.
    for (int i = 0; i < 261; ++i)
        arguments << QStringLiteral(":R00#");
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("at most 260 commands"))) << run.err.toStdString();
}

// ---------------------------------------------------------------------------
// Choosing and opening the port.

TEST(CliPort, PortThatCannotBeOpenedExitsFourWithTheReason)
{
    // The folder does not exist, so the open fails. The reason from the serial port code follows
    // the last colon and must say the port does not exist.
    const CliRun run
        = runCli({QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB9"), QStringLiteral("read-all")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.out.isEmpty());
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("kalvenor-cli: cannot open port /nonexistent/ttyUSB9: ")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("does not exist"))) << run.err.toStdString();
}

TEST(CliPort, PortsListsTheSimulatorLast)
{
    // ports needs no --port. The simulated controller must be the last line, whatever real ports
    // are listed before it.
    const CliRun run = runCli({QStringLiteral("ports")});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_FALSE(run.outLines().isEmpty());
    EXPECT_EQ(run.outLines().last(), QStringLiteral("SIMULATOR - simulated controller"));
}

TEST(CliPort, SimulatorPortNeedsNoHardware)
{
    // SIMULATOR as the port name uses a simulator built into the tool, so no SimProcess or
    // pseudo-terminal is involved. The reply carries the default register 1 value.
    const CliRun run = runCli(
        {QStringLiteral("--port"), QStringLiteral("SIMULATOR"), QStringLiteral("send"), QStringLiteral(":R01#")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines(), (QStringList {QStringLiteral("[Tx] :R01#"), QStringLiteral("[Rx] !R012AD00010#")}));
}

// The settings file belongs to the program's folder, so a copy of the program
// in a folder of its own gets a settings file of its own.
class CliSettings : public ::testing::Test
{
protected:
    // Copies the built tool into a fresh temporary folder and gives the copy the original's
    // permissions, which keeps it executable. Tests start m_program, so the settings file beside
    // it is absent unless the test writes one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("kalvenor-cli"));
        ASSERT_TRUE(QFile::copy(binPath(QStringLiteral("kalvenor-cli")), m_program));
        QFile::setPermissions(m_program, QFile::permissions(binPath(QStringLiteral("kalvenor-cli"))));
    }
    // The settings file next to the copied program. It exists only if a test writes it or the tool
    // creates it.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("kalvenor-config.ini")); }

    // Removed with everything in it when the fixture ends, program copy and settings included.
    QTemporaryDir m_dir;
    QString m_program;
};

TEST_F(CliSettings, PortDefaultsToTheWindowsSetting)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // Stores the simulator's path as PORT in the [default] section. The run below has no --port,
    // so a reply can only come through this stored port.
    writeLines(settingsPath(),
        {QStringLiteral("[default]"), QStringLiteral("PORT=") + sim.ptyPath(), QStringLiteral("LANG_DLL=")});

    // 60s is the time limit for the run; m_program picks the copy that sits beside this settings
    // file.
    const CliRun run = runCli({QStringLiteral("send"), QStringLiteral(":R00#")}, 60s, m_program);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines(), (QStringList {QStringLiteral("[Tx] :R00#"), QStringLiteral("[Rx] !R0001000000#")}));
}

struct BadPortCase
{
    const char *name;
    QByteArray settingsPort; // the "PORT" line's value; empty: none stored
    QStringList arguments;
    const char *message;
};

// Settings fixture plus a row parameter: each row gets its own program copy and settings file.
class CliBadPort : public CliSettings, public ::testing::WithParamInterface<BadPortCase>
{
};

// A NUL in the stored port once cut the lock file name short, left a stale
// lock behind and crashed the next run. Such names stop before any open.
TEST_P(CliBadPort, RefusedBeforeAnyOpen)
{
    const BadPortCase &c = GetParam();
    // Raw bytes are written instead of going through writeLines, so a NUL inside the value reaches
    // the file unchanged. Rows without a stored port leave the settings file absent.
    if (!c.settingsPort.isEmpty()) {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[default]\r\nPORT=" + c.settingsPort + "\r\nLANG_DLL=\r\n");
    }
    // Two runs in a row. A lock left by the first would change the second's outcome, so both must
    // give exit 2 and the same single line.
    for (int run = 0; run < 2; ++run) {
        const CliRun result = runCli(c.arguments, 60s, m_program);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 2) << result.err.toStdString();
        // The expected line is the program prefix followed by the row's message. In that message,
        // control characters in the name appear as \xNN escapes.
        EXPECT_EQ(result.errLines(), QStringList {kCliName + QLatin1String(c.message)});
    }
    // The lock a cut-short name would have left (other tests' ports come and
    // go in the same folder meanwhile).
    const QString cutShort = QString::fromLatin1(c.settingsPort.isEmpty() ? QByteArray() : c.settingsPort.left(5));
    if (!cutShort.isEmpty())
        EXPECT_FALSE(QFile::exists(QStringLiteral("/run/lock/LCK..") + cutShort));
}

// The rows are: a NUL in the stored setting, an escape character on the command line, and a path
// without a leading slash. Only the first comes from the settings file, so only its message
// carries the stored-port preface.
INSTANTIATE_TEST_SUITE_P(Cli, CliBadPort,
    ::testing::Values(
        BadPortCase {"NulInTheSetting", QByteArray("ttyS0\0x", 7), {QStringLiteral("read-all")},
            "the port stored by the window is refused: The port name \"ttyS0\\x00x\" contains a control character; "
            "give a port name such as ttyUSB0 or a device path such as /dev/ttyUSB0."},
        BadPortCase {"EscapeOnTheCommandLine", {},
            {QStringLiteral("--port"), QStringLiteral("tty\x1bS0"), QStringLiteral("identify")},
            "The port name \"tty\\x1bS0\" contains a control character; give a port name such as ttyUSB0 or a "
            "device path such as /dev/ttyUSB0."},
        BadPortCase {"RelativePath", {},
            {QStringLiteral("--port"), QStringLiteral("dev/ttyS0"), QStringLiteral("identify")},
            "The port name \"dev/ttyS0\" is a relative path; give a port name such as ttyUSB0 or a device path "
            "starting with /dev/."}),
    [](const auto &info) { return std::string(info.param.name); });

// No settings file and no --port: exit 2 with a hint to use --port. The tool must not create a
// settings file as a side effect.
TEST_F(CliSettings, NoPortAnywhereIsAUsageErrorAndCreatesNoFile)
{
    const CliRun run = runCli({QStringLiteral("read-all")}, 60s, m_program);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("use --port PORT"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

// ---------------------------------------------------------------------------
// Full reads.

struct TableCase
{
    const char *name;
    // The tool command to run. letter is the command letter expected for each read in the
    // simulator's record.
    const char *command;
    const char *letter; // of the commands sent
};

// Empty parameterised fixture; rows come from kTableCases.
class CliReadTable : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(CliReadTable, ReadsEveryRegisterThroughThePseudoTerminal)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCliPatiently(sim, {QLatin1String(GetParam().command)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Standard error is a pipe here: no progress, no carriage returns.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // The factory image of a type-0 KALVENOR 500 (sim defaults), as the
    // memory list shows it.
    const QStringList lines = run.outLines();
    // One output line per register, 0 to 255: class, decimal index and eight hex digits. The
    // classes at 34, 57 and 255 show the type-0 layout.
    ASSERT_EQ(lines.size(), 256);
    EXPECT_EQ(lines[0], QStringLiteral("R 0 01000000"));
    EXPECT_EQ(lines[1], QStringLiteral("R 1 2AD00010"));
    EXPECT_EQ(lines[2], QStringLiteral("R 2 0F031800"));
    EXPECT_EQ(lines[3], QStringLiteral("R 3 D204004B"));
    EXPECT_EQ(lines[13], QStringLiteral("R 13 51415635")); // "QAV5"
    EXPECT_EQ(lines[14], QStringLiteral("R 14 30000000")); // "0", end of text
    EXPECT_EQ(lines[33], QStringLiteral("R 33 0A010200"));
    EXPECT_EQ(lines[35], QStringLiteral("R 35 E9030000")); // field-bus device id 1001
    EXPECT_TRUE(lines[34].startsWith(QStringLiteral("N 34 ")));
    EXPECT_TRUE(lines[57].startsWith(QStringLiteral("R 57 ")));
    EXPECT_TRUE(lines[255].startsWith(QStringLiteral("N 255 ")));

    // 256 reads in index order, then the chip word.
    ASSERT_TRUE(sim.waitForRecord(257));
    const QStringList record = sim.record();
    // Exactly 257 commands arrived, so no read was repeated or added.
    ASSERT_EQ(record.size(), 257);
    // The command prefix for each read: :R for read-all, :N for read-flash.
    const QString read = QLatin1Char(':') + QLatin1String(GetParam().letter);
    EXPECT_EQ(record[0], read + QStringLiteral("00#"));
    EXPECT_EQ(record[1], read + QStringLiteral("01#"));
    // Index 0x3A is 58. Indexes are written as two upper-case hex digits.
    EXPECT_EQ(record[0x3A], read + QStringLiteral("3A#"));
    EXPECT_EQ(record[255], read + QStringLiteral("FF#"));
    EXPECT_EQ(record[256], QStringLiteral(":U05#"));
    // Checks every read in order. For i = 10, arg gives 0a and toUpper makes :R0A#.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(record[i], read + QStringLiteral("%1#").arg(i, 2, 16, QLatin1Char('0')).toUpper());
}

const TableCase kTableCases[] = {
    {"ReadAll", "read-all", "R"},
    {"ReadFlash", "read-flash", "N"},
};

INSTANTIATE_TEST_SUITE_P(
    Cli, CliReadTable, ::testing::ValuesIn(kTableCases), [](const auto &info) { return std::string(info.param.name); });

struct DeviceTypeCase
{
    const char *name;
    const char *deviceType;
    QStringList lines; // expected at their index
    // Parallel to lines: indexes[k] is the output line whose start must equal lines[k].
    QList<int> indexes;
};

class CliReadDeviceType : public ::testing::TestWithParam<DeviceTypeCase>
{
};

TEST_P(CliReadDeviceType, ClassesFollowTheDeviceType)
{
    // Starts the simulator as the given device type. In the expected lines, register 0's value
    // ends in that type.
    SimProcess sim({QStringLiteral("--device-type"), QLatin1String(GetParam().deviceType)});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCliPatiently(sim, {QStringLiteral("read-all")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    ASSERT_EQ(lines.size(), 256);
    // Only a prefix as long as the expected text is compared. For the unknown type the expected
    // text begins with a space, so the class letter must be absent, not merely different.
    for (qsizetype k = 0; k < GetParam().indexes.size(); ++k) {
        const QString &expected = GetParam().lines[k];
        EXPECT_EQ(lines[GetParam().indexes[k]].left(expected.size()), expected);
    }
}

const DeviceTypeCase kDeviceTypes[] = {
    {"Type3", "3",
        {QStringLiteral("R 0 01000003"), QStringLiteral("N 57 "), QStringLiteral("R 60 "), QStringLiteral("R 61 "),
            QStringLiteral("N 62 ")},
        {0, 57, 60, 61, 62}},
    {"UnknownTypeHasNoClass", "7",
        {QStringLiteral(" 0 01000007"), QStringLiteral(" 35 E9030000"), QStringLiteral(" 40 "),
            QStringLiteral(" 255 ")},
        {0, 35, 40, 255}},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliReadDeviceType, ::testing::ValuesIn(kDeviceTypes),
    [](const auto &info) { return std::string(info.param.name); });

struct LineFaultCase
{
    const char *name;
    QStringList simOptions;
};

class CliLineFault : public ::testing::TestWithParam<LineFaultCase>
{
};

TEST_P(CliLineFault, SpoiledRepliesStillReadEveryRegister)
{
    // One clean simulator for the reference table and one with the row's options. The faulty run
    // must print exactly the same table.
    SimProcess clean;
    SimProcess faulty(GetParam().simOptions);
    ASSERT_FALSE(clean.ptyPath().isEmpty()) << clean.startError().toStdString();
    ASSERT_FALSE(faulty.ptyPath().isEmpty()) << faulty.startError().toStdString();

    const CliRun expected = runCliPatiently(clean, {QStringLiteral("read-all")});
    const CliRun run = runCli(cliOnSim(faulty, {QStringLiteral("read-all")}));
    ASSERT_EQ(expected.exitCode, 0);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines().size(), 256);
    // Equal standard output means no register took its value from garbage or from a partial reply.
    EXPECT_EQ(run.out, expected.out);
}

// Rows: garbage before replies, replies split into pieces, and both together.
const LineFaultCase kLineFaults[] = {
    {"GarbageBeforeReplies", {QStringLiteral("--garbage"), QStringLiteral("9")}},
    {"RepliesSplitInFour", {QStringLiteral("--split"), QStringLiteral("4")}},
    {"GarbageAndSplit",
        {QStringLiteral("--garbage"), QStringLiteral("5"), QStringLiteral("--split"), QStringLiteral("3")}},
};

INSTANTIATE_TEST_SUITE_P(
    Cli, CliLineFault, ::testing::ValuesIn(kLineFaults), [](const auto &info) { return std::string(info.param.name); });

TEST(CliProgress, ProgressIsDrawnOnAStandardErrorThatIsATerminal)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // A second pseudo-terminal acts as the user's terminal. Only the tool's standard error is
    // attached to it.
    PtyPair terminal;
    ASSERT_TRUE(terminal.ok());

    QProcess cli;
    cli.setProgram(binPath(QStringLiteral("kalvenor-cli")));
    cli.setArguments(cliOnSim(sim, {QStringLiteral("read-all")}));
    const QByteArray terminalPath = terminal.slavePath().toLocal8Bit();
    // Runs in the child between fork and exec, so only the tool's standard error becomes the
    // terminal, while standard output stays a pipe. O_NOCTTY keeps the terminal from becoming the
    // child's controlling terminal.
    cli.setChildProcessModifier([terminalPath] {
        const int fd = ::open(terminalPath.constData(), O_RDWR | O_NOCTTY);
        ::dup2(fd, STDERR_FILENO);
    });
    cli.start();
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0);
    // 256 newlines on standard output: one per register, with no progress text mixed in.
    EXPECT_EQ(cli.readAllStandardOutput().count('\n'), 256) << "the table is not mixed with the progress";

    const QByteArray drawn = terminal.read();
    // Each progress step starts with a carriage return and ends with ESC [K, which erases the rest
    // of the line, so the steps overwrite one another on a single line. The first step must be 0%.
    EXPECT_TRUE(drawn.startsWith("\rread-all 0%\x1b[K")) << drawn.left(40).toStdString();
    EXPECT_TRUE(drawn.contains("\rread-all 50%\x1b[K"));
    EXPECT_TRUE(drawn.contains("\rread-all 100%\x1b[K"));
    EXPECT_TRUE(drawn.endsWith("\r\x1b[K")) << "the line is erased at the end";
    // No newline at all reaches the terminal, so the progress never scrolls.
    EXPECT_FALSE(drawn.contains('\n'));
}

// ---------------------------------------------------------------------------
// send: the traffic as the message log shows it.

TEST(CliSend, PrintsAndLogsTheTrafficAsTheMessageLogShowsIt)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.txt"));

    // --log comes before the port arguments. The four commands use different letters, including a
    // write of register 4 and :S#.
    const CliRun run = runCli(QStringList {QStringLiteral("--log"), log}
        + cliOnSim(sim,
            {QStringLiteral("send"), QStringLiteral(":R01#"), QStringLiteral(":U04#"), QStringLiteral(":W0402000000#"),
                QStringLiteral(":S#")}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Each command is followed by its reply. The same list must appear on standard output and in
    // the log file, CRLF-separated with a final CRLF.
    const QStringList expected {
        QStringLiteral("[Tx] :R01#"),
        QStringLiteral("[Rx] !R012AD00010#"),
        QStringLiteral("[Tx] :U04#"),
        QStringLiteral("[Rx] !U047B000000#"),
        QStringLiteral("[Tx] :W0402000000#"),
        QStringLiteral("[Rx] !W0402000000#"),
        QStringLiteral("[Tx] :S#"),
        QStringLiteral("[Rx] !S00000000#"),
    };
    EXPECT_EQ(run.outLines(), expected);

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // The simulator received the four commands once each, in this order.
    ASSERT_TRUE(sim.waitForRecord(4));
    EXPECT_EQ(sim.record(),
        (QStringList {
            QStringLiteral(":R01#"), QStringLiteral(":U04#"), QStringLiteral(":W0402000000#"), QStringLiteral(":S#")}));
}

TEST(CliSend, UnansweredCommandInTheMiddleExitsThreeAndIsNamed)
{
    // The simulator ignores every U command, so :U04# in the middle gets no reply.
    SimProcess sim({QStringLiteral("--drop-letters"), QStringLiteral("U")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCli(cliOnSim(
        sim, {QStringLiteral("send"), QStringLiteral(":R00#"), QStringLiteral(":U04#"), QStringLiteral(":R01#")}));
    // Exit 3, yet the later :R01# is still sent and answered. The unanswered command shows as a
    // [Tx] line with no [Rx] after it.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.outLines(),
        (QStringList {QStringLiteral("[Tx] :R00#"), QStringLiteral("[Rx] !R0001000000#"), QStringLiteral("[Tx] :U04#"),
            QStringLiteral("[Tx] :R01#"), QStringLiteral("[Rx] !R012AD00010#")}));
    // One line gives the count, 1 of 3, and names the unanswered command.
    EXPECT_EQ(run.errLines(),
        QStringList {QStringLiteral("kalvenor-cli: the controller did not answer 1 of 3 commands: :U04#")});
}

TEST(CliSend, WriteNotConfirmedKeepsTheStoreBackExitsThreeAndNamesTheRegister)
{
    // Only the write to register 0x0D goes unanswered; the first write is confirmed.
    SimProcess sim({QStringLiteral("--drop-command"), QStringLiteral(":W0D")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCli(cliOnSim(sim,
        {QStringLiteral("send"), QStringLiteral(":W0106000010#"), QStringLiteral(":W0D41420000#"),
            QStringLiteral(":SP#"), QStringLiteral(":SD#"), QStringLiteral(":SR#")}));
    // After the unconfirmed write the tool stops. :SP#, :SD# and :SR# stay unsent, which the
    // message counts as :SP# and 2 after it. The register is named in decimal, 13.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.errLines(),
        QStringList {QStringLiteral("kalvenor-cli: the controller did not confirm :W0D41420000# (registers 13); :SP# "
                                    "and the 2 commands after it were not sent: nothing was stored, the controller "
                                    "runs with the unsaved changes until it restarts")});
    // The barrier proves no store command reached the simulator: the record holds only the two
    // writes.
    EXPECT_EQ(recordUpToBarrier(sim), (QStringList {QStringLiteral(":W0106000010#"), QStringLiteral(":W0D41420000#")}));
}

// ---------------------------------------------------------------------------
// A controller that does not answer, restarts or goes away.

TEST(CliNoAnswer, SilentControllerExitsThreeWithoutWaitingForEveryCommand)
{
    // The simulator answers nothing from its first command on.
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("1")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.txt"));

    // 30s caps the whole run; sixteen time-outs must fit into it.
    const CliRun run
        = runCli(QStringList {QStringLiteral("--log"), log} + cliOnSim(sim, {QStringLiteral("read-all")}), 30s);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.isEmpty()) << "no table of values that were never read";
    EXPECT_EQ(run.errLines(),
        QStringList {QStringLiteral(
            "kalvenor-cli: the controller did not answer (is it connected, powered and on this port?)")});
    // Sixteen time-outs in a row, as the help says: the sixteenth command is
    // the last one sent.
    const QStringList sent = readLines(log);
    // Only [Tx] lines are logged: 16 reads, :R00# to :R0F# (registers 0 to 15), and no [Rx] line.
    ASSERT_EQ(sent.size(), 16);
    EXPECT_EQ(sent.first(), QStringLiteral("[Tx] :R00#"));
    EXPECT_EQ(sent.last(), QStringLiteral("[Tx] :R0F#"));
    // The simulator's record agrees: the sixteenth read is the last command that arrived.
    ASSERT_TRUE(sim.waitForRecord(16));
    EXPECT_EQ(sim.record().last(), QStringLiteral(":R0F#"));
}

TEST(CliNoAnswer, ControllerFallingSilentMidReadPrintsTheTableAndNamesTheRegisters)
{
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("101")}); // command 101 reads register 100
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("read-all")}), 30s);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    // The table is still printed in full. Registers read before the silence keep their values.
    ASSERT_EQ(run.outLines().size(), 256);
    EXPECT_EQ(run.outLines()[1], QStringLiteral("R 1 2AD00010"));
    // Register 100 never answered. Its line shows zeros, and the error lines below say such lines
    // are not the controller's values.
    EXPECT_EQ(run.outLines()[100], QStringLiteral("N 100 00000000")) << "never read, never invented";
    // Worked numbers: commands 101 to 116 (:R64# to :R73#, registers 100 to 115) time out, 16 in a
    // row. 116 of the 257 commands (256 reads and :U05#) went out, so 141 were not sent. Registers
    // 100 to 255 make 156 of 256.
    EXPECT_EQ(run.errLines(),
        (QStringList {QStringLiteral("kalvenor-cli: 156 of 256 registers did not answer; their lines do not show the "
                                     "controller's values: 100-255"),
            QStringLiteral("kalvenor-cli: the controller stopped answering from :R64# on (16 commands without "
                           "a reply); the last 141 commands were not sent")}));
}

TEST(CliNoAnswer, ControllerRestartingMidSequenceShowsWhichCommandsWentUnanswered)
{
    // The simulator takes 250 ms to restart. The test expects the first unanswered command to be
    // :SR#.
    SimProcess sim({QStringLiteral("--restart-ms"), QStringLiteral("250")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const QStringList commands {QStringLiteral(":R00#"), QStringLiteral(":SR#"), QStringLiteral(":R01#"),
        QStringLiteral(":R02#"), QStringLiteral(":R03#"), QStringLiteral(":S#")};

    const CliRun run = runCli(cliOnSim(sim, QStringList {QStringLiteral("send")} + commands));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    // Every command went out once, in order: the queue skips, never repeats.
    ASSERT_TRUE(sim.waitForRecord(commands.size()));
    EXPECT_EQ(sim.record(), commands);

    const QStringList log = run.outLines();
    // Which commands go unanswered depends on timing, so the test derives them from the printed
    // log instead of fixing them in advance.
    const QStringList unanswered = unansweredInLog(log);
    ASSERT_FALSE(unanswered.isEmpty());
    EXPECT_EQ(unanswered.first(), QStringLiteral(":SR#")) << "a restarting controller does not answer";
    // left(7) is "[Rx] !S": the final :S# got a reply, so the controller was back by then.
    EXPECT_EQ(log.last().left(7), QStringLiteral("[Rx] !S")) << "back after the restart";
    // The user is told exactly the commands the log shows without a reply.
    ASSERT_EQ(run.errLines().size(), 1);
    // The single error line must list exactly those commands, comma-separated, with their count
    // out of 6.
    EXPECT_EQ(run.err.trimmed(),
        QStringLiteral("kalvenor-cli: the controller did not answer %1 of 6 commands: %2")
            .arg(unanswered.size())
            .arg(unanswered.join(QStringLiteral(", "))));
}

TEST(CliNoAnswer, PortHangingUpMidSequenceEndsWithOneConnectionLostLine)
{
    // The simulator hangs up the line with --hang-up-after 20; the run is capped at 30 s.
    SimProcess sim({QStringLiteral("--hang-up-after"), QStringLiteral("20")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("read-all")}), 30s);
    ASSERT_TRUE(run.finished) << "a hang-up must not hang the tool";
    EXPECT_EQ(run.exitCode, 3);
    // Exactly one error line may mention the lost connection. It must carry the program prefix and
    // a reason.
    const QStringList lost = run.errLines().filter(QStringLiteral("connection lost"));
    ASSERT_EQ(lost.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(lost.first().startsWith(QStringLiteral("kalvenor-cli: connection lost: ")));
    // What was read before the hang-up is shown, and what was not is named.
    ASSERT_EQ(run.outLines().size(), 256);
    // Register 3, read before the hang-up, keeps its value in the table.
    EXPECT_EQ(run.outLines()[3], QStringLiteral("R 3 D204004B"));
    // The pattern accepts 19-255 or 20-255 as the unanswered range at the end of an error line.
    EXPECT_TRUE(run.err.contains(QRegularExpression(QStringLiteral("did not answer; .*: (19|20)-255\\n"))))
        << run.err.toStdString();
}

// ---------------------------------------------------------------------------
// identify

struct IdentityCase
{
    const char *name;
    // Simulator options; an empty list starts it with its defaults.
    QStringList simOptions;
    QStringList lines; // after the unique id line
};

class CliIdentify : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(CliIdentify, PrintsTheFiveIdentityLinesInEnglish)
{
    SimProcess sim(GetParam().simOptions);
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCliPatiently(sim, {QStringLiteral("identify")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // Five lines: the unique id, then firmware version, product type, serial number and date code.
    ASSERT_EQ(lines.size(), 5);
    // The unique id must be four groups of eight upper-case hex digits joined by hyphens. Its
    // value is not fixed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Unique ID: [0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}-[0-9A-F]{8}$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), GetParam().lines);

    // 15 commands in a fixed order: R00, R01, the five U reads, then R02, R21, R23, R01 again,
    // R0D, R0E, R0F and R03.
    ASSERT_TRUE(sim.waitForRecord(15));
    EXPECT_EQ(sim.record(),
        (QStringList {QStringLiteral(":R00#"), QStringLiteral(":R01#"), QStringLiteral(":U00#"),
            QStringLiteral(":U01#"), QStringLiteral(":U02#"), QStringLiteral(":U03#"), QStringLiteral(":U04#"),
            QStringLiteral(":R02#"), QStringLiteral(":R21#"), QStringLiteral(":R23#"), QStringLiteral(":R01#"),
            QStringLiteral(":R0D#"), QStringLiteral(":R0E#"), QStringLiteral(":R0F#"), QStringLiteral(":R03#")}));
}

// Firmware 5 prints as 0.05, and 1.23 is the default. With serial 0, both S/N and date code print
// N/A. A lower-case product name leaves the product type blank.
const IdentityCase kIdentityCases[] = {
    {"FactoryKalvenor500", {},
        {QStringLiteral("Firmware Version: 1.23"), QStringLiteral("Product Type: KALVENOR 500"),
            QStringLiteral("S/N: K-1234"), QStringLiteral("Date Code: 15/03/24")}},
    {"Kalvenor700WithSmallVersion",
        {QStringLiteral("--product-name"), QStringLiteral("QAD7"), QStringLiteral("--serial"), QStringLiteral("A-291"),
            QStringLiteral("--date-code"), QStringLiteral("07/12/21"), QStringLiteral("--firmware-version"),
            QStringLiteral("5")},
        {QStringLiteral("Firmware Version: 0.05"), QStringLiteral("Product Type: KALVENOR 700"),
            QStringLiteral("S/N: A-291"), QStringLiteral("Date Code: 07/12/21")}},
    {"NoSerialNumber",
        {QStringLiteral("--serial"), QStringLiteral("0"), QStringLiteral("--product-name"), QStringLiteral("qav5")},
        {QStringLiteral("Firmware Version: 1.23"), QStringLiteral("Product Type:  "), QStringLiteral("S/N: N/A"),
            QStringLiteral("Date Code: N/A")}},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliIdentify, ::testing::ValuesIn(kIdentityCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CliIdentifyFailure, UnansweredIdentityPrintsNoLines)
{
    // Every U command goes unanswered; in identify those are the five U reads.
    SimProcess sim({QStringLiteral("--drop-letters"), QStringLiteral("U")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("identify")}));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.isEmpty()) << "lines from values never read would name another controller";
    // Exit 3, no identity line at all, and the 5 unanswered of 15 commands named in the order they
    // were sent.
    EXPECT_EQ(run.errLines(),
        QStringList {QStringLiteral(
            "kalvenor-cli: the controller did not answer 5 of 15 commands: :U00#, :U01#, :U02#, :U03#, :U04#")});
}

// ---------------------------------------------------------------------------
// save and load

class CliConfigFile : public ::testing::Test
{
protected:
    // m_sim and m_dir are built before SetUp runs. A simulator that did not start, or a folder
    // that could not be made, stops the test here.
    void SetUp() override
    {
        ASSERT_FALSE(m_sim.ptyPath().isEmpty()) << m_sim.startError().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }

    // Runs the tool against this fixture's simulator.
    CliRun cli(const QStringList &arguments) { return runCliPatiently(m_sim, arguments); }
    // A path inside the fixture's temporary folder.
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // The file the tool saves from the controller as it is now.
    QStringList saveLines(const char *name)
    {
        const CliRun run = cli({QStringLiteral("save"), path(name)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return readLines(path(name));
    }

    // Built before m_dir and destroyed after it. All runs of one test talk to this simulator, so
    // its record accumulates, and tests compare slices taken from a saved size onward.
    SimProcess m_sim;
    QTemporaryDir m_dir;
};

TEST_F(CliConfigFile, SaveWritesTheWindowsFileFormat)
{
    const QStringList lines = saveLines("saved.cfg");
    // 258 lines: the header, registers 0 to 255, and a closing S line. lines[i + 1] is register i.
    ASSERT_EQ(lines.size(), 258);
    EXPECT_EQ(lines[0], QStringLiteral("#CFG_Format=1"));
    EXPECT_EQ(lines[1], QStringLiteral("R 0 01000000"));
    EXPECT_EQ(lines[2], QStringLiteral("R 1 2AD00010"));
    EXPECT_EQ(lines[36], QStringLiteral("R 35 E9030000"));
    EXPECT_TRUE(lines[35].startsWith(QStringLiteral("N 34 ")));
    EXPECT_EQ(lines[257], QStringLiteral("S 0 00000000"));

    // --all-nonvol saves every register as N. Registers 0 and 35, which are R in the default save,
    // become N.
    const CliRun all = cli({QStringLiteral("save"), path("all.cfg"), QStringLiteral("--all-nonvol")});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QStringList allLines = readLines(path("all.cfg"));
    ASSERT_EQ(allLines.size(), 258);
    EXPECT_EQ(allLines[1], QStringLiteral("N 0 01000000"));
    EXPECT_EQ(allLines[36], QStringLiteral("N 35 E9030000"));
}

TEST_F(CliConfigFile, SaveThatCannotBeWrittenExitsOne)
{
    // The folder does not exist, so the write must fail with exit 1 and one line naming the
    // target.
    const QString target = path("no-such-folder/saved.cfg");
    const CliRun run = cli({QStringLiteral("save"), target});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("kalvenor-cli: cannot write ") + target + QStringLiteral(": ")));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(CliConfigFile, RoundTripRestoresEveryConfigurationRegisterAndLeavesTheOthers)
{
    const QStringList saved = saveLines("saved.cfg");
    ASSERT_EQ(saved.size(), 258);

    // Change two configuration registers (40, 200) and one read-only one (4).
    const CliRun changed = cli({QStringLiteral("send"), QStringLiteral(":W2801000000#"),
        QStringLiteral(":WC802000000#"), QStringLiteral(":W0403000000#")});
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();

    // The dry run lists each configuration register that would change: index, current value, the
    // file's value and a note. Register 4 is absent because a load leaves read-only registers
    // alone.
    const CliRun dry = cli({QStringLiteral("load"), path("saved.cfg"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // section(' ', 2) is the value field. saved[41] is register 40 because of the header.
    EXPECT_EQ(dry.outLines(),
        (QStringList {QStringLiteral("40 01000000 ") + saved[41].section(' ', 2) + QStringLiteral(" not interpreted"),
            QStringLiteral("200 02000000 ") + saved[201].section(' ', 2) + QStringLiteral(" not interpreted")}));

    const CliRun load = cli({QStringLiteral("load"), path("saved.cfg")});
    EXPECT_EQ(load.exitCode, 0) << load.err.toStdString();
    // A real load prints nothing on standard output.
    EXPECT_TRUE(load.out.isEmpty());

    const CliRun readBack = cli({QStringLiteral("read-all")});
    ASSERT_EQ(readBack.exitCode, 0);
    // mid(1, 256) drops the header and the S line, leaving the 256 lines read-all prints.
    QStringList expected = saved.mid(1, 256);
    expected[4] = QStringLiteral("R 4 03000000"); // a load never writes a read-only register
    EXPECT_EQ(readBack.outLines(), expected);
}

TEST_F(CliConfigFile, LoadReadsTheControllerThenSendsEveryConfigurationWriteThenSU)
{
    saveLines("saved.cfg");
    // Commands so far belong to the save; only what follows is checked.
    const qsizetype before = m_sim.record().size();
    const CliRun load = cli({QStringLiteral("load"), path("saved.cfg")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();

    // The full read the window holds before a load: R 00..FF, then U 05.
    QStringList record = recordUpToBarrier(m_sim).mid(before);
    // The load's read, its writes and :SU#: 257 + 220 + 1 = 478 commands.
    ASSERT_EQ(record.size(), 257 + 220 + 1);
    EXPECT_EQ(record[0], QStringLiteral(":R00#"));
    EXPECT_EQ(record[255], QStringLiteral(":RFF#"));
    EXPECT_EQ(record[256], QStringLiteral(":U05#"));
    // Keeps :RFF# and :U05# at positions 0 and 1, so write k sits at 2 + k.
    record = record.mid(255);
    // Type 0: writes for 22, 24..38 and 3A..FF (hex).
    QList<int> written {0x22};
    for (int i = 0x24; i <= 0x38; ++i)
        written << i;
    for (int i = 0x3A; i <= 0xFF; ++i)
        written << i;
    // 1 + 21 + 198 = 220: 0x24 to 0x38 are 21 registers, and 0x3A to 0xFF are 198.
    ASSERT_EQ(written.size(), 220);
    // Each write must begin with :W and its index as two upper-case hex digits, in ascending
    // order.
    for (int k = 0; k < 220; ++k)
        EXPECT_TRUE(record[2 + k].startsWith(QStringLiteral(":W%1").arg(written[k], 2, 16, QLatin1Char('0')).toUpper()))
            << record[2 + k].toStdString();
    // Write 66 is register 0x66: 0x22, then 21 writes up to 0x38, then 0x3A + 44 = 0x66. It
    // carries the saved file's value.
    EXPECT_EQ(record[2 + 66],
        QStringLiteral(":W66") + readLines(path("saved.cfg"))[1 + 0x66].section(' ', 2) + QLatin1Char('#'));
    // :SU# comes last, after every write.
    EXPECT_EQ(record.last(), QStringLiteral(":SU#"));
}

struct RefusedFileCase
{
    const char *name;
    int line; // of the saved file (0 = header) to replace
    // The text put in place of that line.
    const char *replacement;
    QString message; // the window's message box text
};

class CliRefusedFile : public CliConfigFile, public ::testing::WithParamInterface<RefusedFileCase>
{
};

TEST_P(CliRefusedFile, ExitsTwoAndSendsNoWrite)
{
    QStringList lines = saveLines("saved.cfg");
    ASSERT_EQ(lines.size(), 258);
    lines[GetParam().line] = QLatin1String(GetParam().replacement);
    writeLines(path("edited.cfg"), lines);
    // Record size before the refused loads; later entries come from them or from the barrier.
    const qsizetype before = m_sim.record().size();

    // The file must be refused the same way with and without --dry-run.
    for (const bool dryRun : {false, true}) {
        QStringList arguments {QStringLiteral("load"), path("edited.cfg")};
        if (dryRun)
            arguments << QStringLiteral("--dry-run");
        const CliRun run = cli(arguments);
        EXPECT_EQ(run.exitCode, 2) << "dry run " << dryRun;
        EXPECT_TRUE(run.out.isEmpty());
        // The message, then where in the file the fault is.
        const QStringList err = run.errLines();
        ASSERT_EQ(err.size(), 2) << run.err.toStdString();
        EXPECT_EQ(err[0], GetParam().message);
        // The second line names the file and the 1-based line number, line + 1, because the header
        // is the file's first line.
        EXPECT_TRUE(err[1].startsWith(
            QStringLiteral("kalvenor-cli: %1: Line %2: ").arg(path("edited.cfg")).arg(GetParam().line + 1)))
            << err[1].toStdString();
    }
    const QStringList record = recordUpToBarrier(m_sim).mid(before);
    // Neither run may have sent a write or :SU#; reads are allowed.
    EXPECT_TRUE(record.filter(QStringLiteral(":W")).isEmpty()) << record.join(' ').toStdString();
    EXPECT_FALSE(record.contains(QStringLiteral(":SU#")));
}

// k10005 and k7022 are the two texts the refused-file rows expect as their first error line.
const QString k10005
    = QStringLiteral("kalvenor-cli: File does not match device configuration. Ensure correct file was selected.");
const QString k7022
    = QStringLiteral("kalvenor-cli: Error in upload procedure. Please ensure correct configuration file is selected.");

// The first two rows keep the format but name another product configuration or device type, and
// get the first message. The rest break a line's form: lower-case hex, an index above 255, an
// index with a leading zero.
const RefusedFileCase kRefusedFiles[] = {
    {"OtherProductConfiguration", 2, "R 1 2AD00011", k10005},
    {"OtherDeviceType", 1, "R 0 01000003", k10005},
    {"LowerCaseValue", 100, "N 99 a17ee256", k7022},
    {"IndexOutOfRange", 100, "N 300 00000000", k7022},
    {"IndexWithLeadingZero", 100, "N 099 00000000", k7022},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliRefusedFile, ::testing::ValuesIn(kRefusedFiles),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CliConfigFile, MissingFileExitsTwoBeforeTalkingToTheController)
{
    // The file does not exist: exit 2 with the load message, then the file name and the reason.
    const CliRun run = cli({QStringLiteral("load"), path("missing.cfg")});
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(run.errLines().size(), 2) << run.err.toStdString();
    EXPECT_EQ(run.errLines()[0], k7022);
    EXPECT_TRUE(run.errLines()[1].startsWith(kCliName + path("missing.cfg") + QStringLiteral(": ")));
    // The barrier shows the tool sent nothing at all.
    EXPECT_TRUE(recordUpToBarrier(m_sim).isEmpty());
}

TEST(CliSaveFailure, UnansweredRegistersLeaveNoFile)
{
    // The simulator leaves every 50th command unanswered: commands 50, 100, 150, 200 and 250,
    // which read registers 49, 99, 149, 199 and 249.
    SimProcess sim({QStringLiteral("--drop-every"), QStringLiteral("50")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.cfg"));

    const CliRun run = runCli(cliOnSim(sim, {QStringLiteral("save"), file}));
    EXPECT_EQ(run.exitCode, 3);
    // Exit 3 and one line naming the five registers. With values missing, no file may be written.
    EXPECT_EQ(run.errLines(),
        QStringList {QStringLiteral(
            "kalvenor-cli: 5 of 256 registers did not answer (49, 99, 149, 199, 249); nothing was saved")});
    EXPECT_FALSE(QFile::exists(file)) << "a file with values never read would be loaded into controllers later";
}

TEST(CliLoadFailure, ControllerStoppingDuringTheWriteStopsTheLoadWithoutSU)
{
    // The simulator goes silent from command 555 on.
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("555")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.cfg"));
    // Commands 1..257 save, 258..514 are the load's read, and the controller
    // falls silent at the 41st write (register 4C).
    ASSERT_EQ(runCliPatiently(sim, {QStringLiteral("save"), file}).exitCode, 0);
    const QString write4C = QStringLiteral(":W4C") + readLines(file)[1 + 0x4C].section(' ', 2) + QLatin1Char('#');

    const CliRun load = runCli(cliOnSim(sim, {QStringLiteral("load"), file}), 60s);
    ASSERT_TRUE(load.finished);
    EXPECT_EQ(load.exitCode, 3);
    // Writes go to 0x22, then 0x24 to 0x38 (21), then from 0x3A. The 41st is 0x3A + 18 = 0x4C,
    // register 76. So 40 writes were confirmed, and registers 76 to 255 (180 of them) were not.
    // The last line says :SU# was not sent.
    EXPECT_EQ(load.errLines(),
        (QStringList {kCliName
                + QStringLiteral("the controller did not confirm %1; 40 of 220 writes were confirmed").arg(write4C),
            kCliName + QStringLiteral("not written or not confirmed: registers 76-255, 180 registers"),
            kCliName
                + QStringLiteral(":SU# was not sent, so the controller has not applied the load; run the load again to "
                                 "complete it")}));
    ASSERT_TRUE(sim.waitForRecord(555));
    // The record stops at the unconfirmed write: command 555, with no :SU# after it.
    EXPECT_EQ(sim.record().size(), 555) << "nothing after the unconfirmed write";
    EXPECT_EQ(sim.record().last(), write4C);
}

// A file whose register lines are all "R" carries no values: the load sends
// the controller's own current values, read just before.
TEST_F(CliConfigFile, FileOfOnlyRLinesSendsTheControllersCurrentValues)
{
    QStringList lines = saveLines("saved.cfg");
    ASSERT_EQ(lines.size(), 258);
    // Changes only a leading N to R, so the header and the S line stay as they are.
    for (QString &line : lines)
        line.replace(QRegularExpression(QStringLiteral("^N ")), QStringLiteral("R "));
    writeLines(path("r-only.cfg"), lines);
    // The controller changes after the save: register 40 (hex 28) and 200.
    ASSERT_EQ(
        cli({QStringLiteral("send"), QStringLiteral(":W2801000000#"), QStringLiteral(":WC802000000#")}).exitCode, 0);

    // With every line R there is nothing to compare. Standard output is empty, and only the
    // 220-write summary goes to standard error.
    const CliRun dry = cli({QStringLiteral("load"), path("r-only.cfg"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.isEmpty()) << "nothing changes: " << dry.out.toStdString();
    EXPECT_EQ(dry.errLines(),
        QStringList {kCliName
            + QStringLiteral("the load would send 220 writes (registers 34, 36-56, 58-255, 220 registers) and :SU#")});

    // The controller's values just before the load, indexed by register.
    const QStringList current = cli({QStringLiteral("read-all")}).outLines();
    ASSERT_EQ(current.size(), 256);
    // This barrier's own :U04# stays in later records, which is why the slice below skips one
    // entry more.
    const qsizetype before = recordUpToBarrier(m_sim).size();
    const CliRun load = cli({QStringLiteral("load"), path("r-only.cfg")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    // After the first barrier's own command and the load's read.
    const QStringList record = recordUpToBarrier(m_sim).mid(before + 1 + 257);
    // 220 writes and :SU#.
    ASSERT_EQ(record.size(), 221);
    EXPECT_TRUE(record.contains(QStringLiteral(":W2801000000#"))) << "the controller's value, not a zero";
    EXPECT_TRUE(record.contains(QStringLiteral(":WC802000000#")));
    for (const QString &write : record.mid(0, 220)) {
        // Characters 2 and 3 are the hex index, and 4 to 11 the value, compared with read-all's
        // value for that register. Example: :W2801000000# gives index 40 and value 01000000.
        const int index = write.mid(2, 2).toInt(nullptr, 16);
        EXPECT_EQ(write.mid(4, 8), current[index].section(' ', 2)) << write.toStdString();
    }
    EXPECT_EQ(record.last(), QStringLiteral(":SU#"));

    const CliRun readBack = cli({QStringLiteral("read-all")});
    // Register 40 keeps the value it was given before the load.
    EXPECT_EQ(readBack.outLines()[40], QStringLiteral("N 40 01000000"));
}

TEST_F(CliConfigFile, DryRunNamesSkippedLinesAndListsWhatTheLoadSends)
{
    QStringList lines = saveLines("saved.cfg");
    ASSERT_EQ(lines.size(), 258);
    lines[41] = QStringLiteral("N 40 12345678 "); // a trailing blank: four fields
    lines.insert(100, QStringLiteral("X 99 00000000"));
    writeLines(path("edited.cfg"), lines);

    const CliRun dry = cli({QStringLiteral("load"), path("edited.cfg"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // Both edited lines are skipped, so nothing would change and standard output stays empty.
    EXPECT_TRUE(dry.out.isEmpty()) << dry.out.toStdString();
    EXPECT_EQ(dry.errLines(),
        (QStringList {kCliName + path("edited.cfg")
                + QStringLiteral(": Line 42 (\"N 40 12345678 \") was skipped: it does not have exactly three fields "
                                 "separated by single spaces."),
            kCliName + path("edited.cfg")
                + QStringLiteral(": Line 101 (\"X 99 00000000\") was skipped: its class is not N, R or S."),
            kCliName
                + QStringLiteral(
                    "the load would send 220 writes (registers 34, 36-56, 58-255, 220 registers) and :SU#")}));
}

struct NotAConfigFileCase
{
    const char *name;
    // Written to the file as raw bytes.
    QByteArray contents;
    // Expected after the file name in the second error line.
    const char *detail;
};

class CliNotAConfigFile : public CliConfigFile, public ::testing::WithParamInterface<NotAConfigFileCase>
{
};

TEST_P(CliNotAConfigFile, RefusedWithTheReasonAndNothingWritten)
{
    {
        // The QFile closes at the end of this block, so the contents are on disk before the tool
        // reads them.
        QFile file(path("other.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    // Settles all earlier traffic, so the slice below holds only this load's commands.
    const qsizetype before = recordUpToBarrier(m_sim).size();
    const CliRun run = cli({QStringLiteral("load"), path("other.cfg")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.errLines(),
        (QStringList {k7022, kCliName + path("other.cfg") + QStringLiteral(": ") + QLatin1String(GetParam().detail)}));
    const QStringList record = recordUpToBarrier(m_sim).mid(before);
    EXPECT_TRUE(record.filter(QStringLiteral(":W")).isEmpty());
    EXPECT_FALSE(record.contains(QStringLiteral(":SU#")));
}

// The binary row's message shows its non-printable bytes as escapes. The other two rows have the
// header but no N or R register line.
INSTANTIATE_TEST_SUITE_P(Cli, CliNotAConfigFile,
    ::testing::Values(
        NotAConfigFileCase {"BinaryFile",
            QByteArray("\x7f"
                       "ELF\x02\x01\x01\0\0\0",
                10),
            "Line 1: \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\" is not the header \"#CFG_Format=1\"; this is not a "
            "configuration file."},
        NotAConfigFileCase {
            "HeaderOnly", "#CFG_Format=1\r\n", "The file has no register lines (\"N\" or \"R\", an index, a value)."},
        NotAConfigFileCase {"TextWithoutRegisterLines", "#CFG_Format=1\r\nhello world\r\nS 0 00000000\r\n",
            "The file has no register lines (\"N\" or \"R\", an index, a value)."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CliLoadRefusal, RegistersNeitherInTheFileNorReportedAreRefusedWithExitTwo)
{
    // Commands 50, 100, ... go unanswered: registers 49, 99, 149, 199, 249.
    SimProcess sim({QStringLiteral("--drop-every"), QStringLiteral("50")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("identity-only.cfg"));
    // The file holds only registers 0 and 1. Every other configuration register's value has to
    // come from the controller's read.
    writeLines(file, {QStringLiteral("#CFG_Format=1"), QStringLiteral("R 0 01000000"), QStringLiteral("R 1 2AD00010")});

    const CliRun load = runCli(cliOnSim(sim, {QStringLiteral("load"), file}));
    // The five unanswered registers are neither in the file nor read, so the load refuses with
    // exit 2 before any write.
    EXPECT_EQ(load.exitCode, 2);
    EXPECT_EQ(load.errLines(),
        QStringList {kCliName
            + QStringLiteral("the file does not hold configuration registers 49, 99, 149, 199, 249, 5 registers and "
                             "the controller did not report them; writing them would put values into it that did not "
                             "come from it (--allow-unread writes them anyway); nothing was written")});
    // 257 is the load's read: 256 register reads and :U05#.
    ASSERT_TRUE(sim.waitForRecord(257));
    EXPECT_TRUE(sim.record().filter(QStringLiteral(":W")).isEmpty());

    // With --allow-unread the dry run shows them, as the load would write them.
    const CliRun dry = runCli(
        cliOnSim(sim, {QStringLiteral("load"), file, QStringLiteral("--dry-run"), QStringLiteral("--allow-unread")}));
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // With --allow-unread, the dry run lists those registers with dashes for the controller's
    // value and zeros for the value to be written.
    EXPECT_TRUE(
        dry.out.contains(QStringLiteral("-------- 00000000 (neither in the file nor read from the controller)")))
        << dry.out.toStdString();
}

struct SpecialTargetCase
{
    const char *name;
    std::function<QString(const QTemporaryDir &)> make; // creates the target, returns its path
};

class CliSaveTarget : public ::testing::TestWithParam<SpecialTargetCase>
{
};

// A save onto a device or a pipe once replaced it with a regular file and
// reported success.
TEST_P(CliSaveTarget, NonRegularFileIsRefusedAndLeftAlone)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    // The target is made before the run, and its kind is kept for comparison.
    const QString target = GetParam().make(dir);
    const QFileInfo before(target);
    const CliRun run = runCliPatiently(sim, {QStringLiteral("save"), target});
    // Exit 1 with the reason. The target keeps its kind and still exists.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("it is not a regular file"))) << run.err.toStdString();
    EXPECT_EQ(QFileInfo(target).isFile(), before.isFile());
    EXPECT_TRUE(QFileInfo::exists(target));
}

// /dev/full is a character device outside the temporary folder. The FIFO is made inside that
// folder.
INSTANTIATE_TEST_SUITE_P(Cli, CliSaveTarget,
    ::testing::Values(SpecialTargetCase {"DevFull", [](const QTemporaryDir &) { return QStringLiteral("/dev/full"); }},
        SpecialTargetCase {"Fifo",
            [](const QTemporaryDir &dir) {
                const QString path = dir.filePath(QStringLiteral("pipe.cfg"));
                // Creates a named pipe at the path, readable and writable by its owner only.
                mkfifo(QFile::encodeName(path).constData(), 0600);
                return path;
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CliSaveTargetLink, SymbolicLinkToARegularFileIsStillWritten)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.cfg"));
    const QString link = dir.filePath(QStringLiteral("link.cfg"));
    // The real file holds one line before the save, so a new first line proves the save wrote
    // through the link.
    writeLines(real, {QStringLiteral("old")});
    ASSERT_TRUE(QFile::link(real, link));
    const CliRun run = runCliPatiently(sim, {QStringLiteral("save"), link});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // value(0) returns an empty string for a file with no lines, so the comparison fails instead
    // of reading past the end.
    EXPECT_EQ(readLines(real).value(0), QStringLiteral("#CFG_Format=1"));
}

} // namespace

// ---------------------------------------------------------------------------
// Device profiles.

namespace {

// Two INI-style profiles with CRLF line ends. Profile 0 has an oem key; profile 1 has none, and
// its coefficients use a decimal comma and a minus sign.
const QByteArray kCliProfiles = "[profile_0]\r\nname=Standard 500\r\ncfg=2AD00010\r\nmodelname=QAV50\r\n"
                                "vendorname=BRENMARK\r\noem=01000000\r\nfilters1=04040404\r\nfilters2=02020200\r\n"
                                "coeff_A=1\r\ncoeff_B=1\r\ncoeff_C=1\r\n"
                                "[profile_1]\r\nname=Nordwind 700\r\ncfg=28D00010\r\nmodelname=QAD70\r\n"
                                "vendorname=NORDWIND\r\nfilters1=04040404\r\nfilters2=02020200\r\n"
                                "coeff_A=1,5\r\ncoeff_B=-0.25\r\ncoeff_C=1\r\n";

} // namespace

// Each test gets a temporary folder holding the two-profile file, with XDG_DATA_HOME pointed into
// it for the duration of the test.
class CliProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Backups go to the data folder; keep them inside the test's folder.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // The old value is kept so TearDown can put it back for later tests in the same process.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        profiles = dir.filePath(QStringLiteral("variants.pro"));
        QFile file(profiles);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCliProfiles);
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldDataHome); }

    QTemporaryDir dir;
    // Path of the profiles file, passed after the profiles and profile commands.
    QString profiles;
    QByteArray m_oldDataHome;
};

TEST_F(CliProfile, ProfilesListsNumberAndNameWithoutAPort)
{
    // profiles reads only the file, so no simulator or port is involved. Each profile prints as
    // its number and name.
    const CliRun run = runCli({QStringLiteral("profiles"), profiles});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines(), (QStringList {"0 Standard 500", "1 Nordwind 700"}));
}

TEST_F(CliProfile, ProfileIsWrittenBackedUpAndReadBack)
{
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // Applies profile 1. --allow-missing turns the missing oem key into a warning and a zero
    // write.
    const CliRun run = runCli(
        cliOnSim(sim, {QStringLiteral("profile"), profiles, QStringLiteral("1"), QStringLiteral("--allow-missing")}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("warning: oem is missing from the profile; zero is written")))
        << run.err.toStdString();
    EXPECT_TRUE(run.outLines().contains(QStringLiteral("register 01 reads 28D00010: profile 1 applied")))
        << run.out.toStdString();

    // The backup: a configuration file and the old profile, both printed.
    const QStringList backups = run.outLines().filter(QRegularExpression(QStringLiteral("^backup: ")));
    ASSERT_EQ(backups.size(), 2) << run.out.toStdString();
    const QString config = backups[0].mid(8);
    // The configuration backup lies under the redirected data folder and still holds register 1's
    // value from before the change.
    EXPECT_TRUE(config.startsWith(dir.filePath(QStringLiteral("data")))) << config.toStdString();
    EXPECT_TRUE(readLines(config).contains(QStringLiteral("R 1 2AD00010")));
    // The second backup is itself a profiles file with one profile.
    const CliRun listed = runCli({QStringLiteral("profiles"), backups[1].mid(8)});
    EXPECT_EQ(listed.outLines().size(), 1);

    const QStringList record = recordUpToBarrier(sim);
    // The first write of register 1 marks where the profile's writes begin.
    const qsizetype first = record.indexOf(QStringLiteral(":W0128D00010#"));
    ASSERT_GE(first, 0);
    // Registers 1, 4, 5 and 6 are written first, in that order. Register 4 gets zeros because oem
    // is missing.
    EXPECT_EQ(record.mid(first, 4), (QStringList {":W0128D00010#", ":W0400000000#", ":W054E4F5244#", ":W0657494E44#"}));
    // 18 entries after that first write come :SP#, :SD# and :SR#.
    EXPECT_EQ(record.mid(first + 18, 3), (QStringList {":SP#", ":SD#", ":SR#"}));
    // The last command before the barrier reads register 1 again, after the restart.
    EXPECT_EQ(record.last(), QLatin1String(":R01#"));
}

struct ProfileFailureCase
{
    const char *name;
    QStringList simOptions;
    QStringList arguments; // after FILE
    int exitCode;
    const char *message;
    // Whether any :W command is expected in the record.
    bool writes;
    // False when the controller no longer answers at the end; the record is then taken without a
    // barrier.
    bool answersAtEnd = true;
};

class CliProfileFailure : public CliProfile, public ::testing::WithParamInterface<ProfileFailureCase>
{
};

TEST_P(CliProfileFailure, ExitCodeAndReason)
{
    SimProcess sim(GetParam().simOptions);
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCli(cliOnSim(sim, QStringList {QStringLiteral("profile"), profiles} + GetParam().arguments));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().message))) << run.err.toStdString();
    // A controller that no longer answers cannot confirm the end of the
    // record; its writes were recorded long before the tool gave up.
    const QStringList record = GetParam().answersAtEnd ? recordUpToBarrier(sim) : sim.record();
    const QStringList writes = record.filter(QRegularExpression(QStringLiteral("^:W")));
    // Checks only whether writes happened, not which ones.
    EXPECT_EQ(!writes.isEmpty(), GetParam().writes) << writes.join(QLatin1Char(' ')).toStdString();
}

// Rows: a missing key without --allow-missing is refused before any write; a simulator that keeps
// register 1 shows the mismatch after the restart; profile 2 of two does not exist; an hour-long
// restart leaves the controller silent; dropped U reads fail before any write; an unconfirmed
// write of register 13 stops before the stores. Row names go through caseName.
INSTANTIATE_TEST_SUITE_P(Cli, CliProfileFailure,
    ::testing::Values(ProfileFailureCase {"missing key without allow missing", {}, {"1"}, 2,
                          "oem is missing from profile 1; nothing was written", false},
        ProfileFailureCase {"register 01 kept after restart", {"--keep-product-config"},
            {"1", "--allow-missing", "--no-backup"}, 3,
            "register 01 reads 2AD00010 after the restart, the profile's cfg is 28D00010", true},
        ProfileFailureCase {"no such profile", {}, {"2"}, 2, "has 2 profiles (0 to 1); there is no profile 2", false},
        ProfileFailureCase {"controller never back after the restart", {"--restart-ms", "3600000"},
            {"1", "--allow-missing", "--no-backup"}, 3, "the controller did not answer after its restart", true, false},
        ProfileFailureCase {"device read timed out", {"--drop-letters", "U"}, {"0"}, 3,
            "Profile change failed. Ensure correct profile was selected.", false, false},
        ProfileFailureCase {"a write not confirmed", {"--drop-command", ":W0D"},
            {"1", "--allow-missing", "--no-backup"}, 3,
            "did not confirm the write of register 13. :SP# and the commands after it were not sent, so nothing was "
            "stored: the controller runs with the unsaved changes until it restarts. Start again to complete the "
            "change.",
            true}),
    [](const auto &info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// restore

namespace {

// A logo file of 128 writes whose value is the index times `factor`.
void writeLogo(const QString &path, uint32_t factor)
{
    QStringList lines;
    for (int i = 0; i < 128; ++i) {
        // The value's four bytes go out lowest first, two upper-case hex digits each. For i = 1
        // and factor 0x100 the value is 0x100, the digits are 00010000 and the line is
        // :L0100010000#.
        const uint32_t value = uint32_t(i) * factor;
        QString digits;
        for (int b = 0; b < 4; ++b)
            digits += QStringLiteral("%1").arg((value >> (8 * b)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        // toUpper runs before digits is put in, and digits is already upper case. The index takes
        // two hex digits.
        lines << QStringLiteral(":L%1%2#").arg(i, 2, 16, QLatin1Char('0')).toUpper().arg(digits);
    }
    writeLines(path, lines);
}

} // namespace

TEST_F(CliConfigFile, RestoreAsksThenWritesEveryRegisterAndTheLogoStoresAndReadsBack)
{
    const QStringList saved = saveLines("saved.cfg");
    ASSERT_EQ(saved.size(), 258);
    // With factor 0x01010101, every byte of entry i equals i, so entry 0x7F is :L7F7F7F7F7F#.
    writeLogo(path("saved.lgo"), 0x01010101);
    // Registers a load would never write: output calibration, a trim, the
    // field bus; and a configuration register.
    const CliRun changed
        = cli({QStringLiteral("send"), QStringLiteral(":W1000000000#"), QStringLiteral(":W1E0000C03F#"),
            QStringLiteral(":W2100000000#"), QStringLiteral(":W2801000000#"), QStringLiteral(":SP#")});
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();

    // No terminal to ask on and no --yes: refused after the read.
    const qsizetype before = m_sim.record().size();
    // Without --yes and with a pipe instead of a terminal, the restore reads the controller and
    // then refuses with exit 2.
    const CliRun unasked
        = cli({QStringLiteral("restore"), path("saved.cfg"), QStringLiteral("--logo"), path("saved.lgo")});
    EXPECT_EQ(unasked.exitCode, 2);
    EXPECT_TRUE(unasked.err.contains(QStringLiteral("no terminal to ask on and no --yes; nothing was written")))
        << unasked.err.toStdString();
    // Only reads and :U05# may appear after the refusal: no write, logo entry or store command.
    for (const QString &command : recordUpToBarrier(m_sim).mid(before))
        EXPECT_TRUE(command.startsWith(QStringLiteral(":R")) || command == QStringLiteral(":U05#"))
            << command.toStdString();

    // The preview: register, the controller's value, the backup's, the name.
    const qsizetype start = m_sim.record().size();
    // start was taken after the refused run, so its commands and barrier are not counted below.
    const CliRun run = cli({QStringLiteral("restore"), path("saved.cfg"), QStringLiteral("--logo"), path("saved.lgo"),
        QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList out = run.outLines();
    // Four preview lines, one per changed register in index order, then the summary line.
    ASSERT_EQ(out.size(), 5) << run.out.toStdString();
    // Each preview line is the register in hex, the controller's current value, the backup's
    // value, then a name, or "not interpreted" when there is none.
    EXPECT_EQ(
        out[0], QStringLiteral("10 00000000 ") + saved[1 + 0x10].section(' ', 2) + QStringLiteral(" AO1_interceptY"));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("1E 0000C03F ") + saved[1 + 0x1E].section(' ', 2)));
    EXPECT_TRUE(out[2].startsWith(QStringLiteral("21 00000000 ")));
    EXPECT_EQ(
        out[3], QStringLiteral("28 01000000 ") + saved[1 + 0x28].section(' ', 2) + QStringLiteral(" not interpreted"));
    // 255 registers, 01 to FF, so register 0 is not written. The 128 logo entries are counted
    // separately.
    EXPECT_EQ(out[4],
        QStringLiteral("Restore complete: 255 registers and 128 logo entries written and read back as in the backup"));

    // After the read: W 01..FF, the logo, :SP#, :SR#.
    const QStringList record = recordUpToBarrier(m_sim).mid(start + 257);
    // start + 257 skips the restore's read. Writes 01 to FF sit at 0 to 254, the logo at 255 to
    // 382, :SP# at 383 and :SR# at 384.
    ASSERT_GE(record.size(), 255 + 128 + 2);
    // saved[2] is register 1 and saved[256] is register 255.
    EXPECT_EQ(record[0], QStringLiteral(":W01") + saved[2].section(' ', 2) + QLatin1Char('#'));
    EXPECT_EQ(record[254], QStringLiteral(":WFF") + saved[256].section(' ', 2) + QLatin1Char('#'));
    EXPECT_EQ(record[255], QStringLiteral(":L0000000000#"));
    EXPECT_EQ(record[255 + 127], QStringLiteral(":L7F7F7F7F7F#"));
    EXPECT_EQ(record[383], QStringLiteral(":SP#"));
    EXPECT_EQ(record[384], QStringLiteral(":SR#"));

    const CliRun readBack = cli({QStringLiteral("read-all")});
    ASSERT_EQ(readBack.exitCode, 0);
    // Afterwards the controller reads back exactly as the backup, changed registers included.
    EXPECT_EQ(readBack.outLines(), saved.mid(1, 256));
}

TEST(CliRestore, BackupOfAnotherUnitIsRefusedUnlessTheUnitsOwnRegistersAreLeftAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.cfg"));
    QStringList other;
    {
        // This simulator lives only inside the block; only the saved file and its lines remain
        // after it.
        SimProcess sim({QStringLiteral("--serial"), QStringLiteral("M-777")});
        ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
        // The other unit has its own output calibration and touch limits.
        ASSERT_EQ(runCliPatiently(sim,
                      {QStringLiteral("send"), QStringLiteral(":W1100008040#"), QStringLiteral(":W1801020304#"),
                          QStringLiteral(":W4005000000#")})
                      .exitCode,
            0);
        ASSERT_EQ(runCliPatiently(sim, {QStringLiteral("save"), file}).exitCode, 0);
        other = readLines(file);
    }
    SimProcess sim;
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    // This unit's own table, used below for the registers a restore must keep.
    const CliRun own = runCliPatiently(sim, {QStringLiteral("read-all")});
    ASSERT_EQ(own.exitCode, 0);

    // Without --other-unit, the serial number mismatch refuses the restore with exit 2 and nothing
    // on standard output.
    const CliRun refused = runCliPatiently(sim, {QStringLiteral("restore"), file, QStringLiteral("--yes")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("serial number (register 03)"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    // No write or store command may have reached this unit. The barrier makes sure the record is
    // complete before it is checked.
    for (const QString &command : recordUpToBarrier(sim))
        EXPECT_FALSE(command.startsWith(QStringLiteral(":W")) || command.startsWith(QStringLiteral(":S")))
            << command.toStdString();

    const CliRun run = runCliPatiently(
        sim, {QStringLiteral("restore"), file, QStringLiteral("--yes"), QStringLiteral("--other-unit")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // With --other-unit, registers 02-03, 10-19 and 39 (hex) are announced as not written, and the
    // run exits 0.
    EXPECT_TRUE(run.err.contains(QStringLiteral("the unit's own registers 02-03, 10-19, 39 are not written")))
        << run.err.toStdString();
    const CliRun readBack = runCliPatiently(sim, {QStringLiteral("read-all")});
    ASSERT_EQ(readBack.exitCode, 0);
    const QStringList after = readBack.outLines();
    ASSERT_EQ(after.size(), 256);
    // Register 0 is not compared. 0x11 and 0x18, changed on the other unit, fall in 0x10 to 0x19
    // and keep this unit's values. 0x40 takes the other unit's value. other[1 + i] skips the
    // header.
    for (int i = 1; i < 256; ++i) {
        const bool unitsOwn = i == 0x02 || i == 0x03 || (i >= 0x10 && i <= 0x19) || i == 0x39;
        EXPECT_EQ(after[i], unitsOwn ? own.outLines()[i] : other[1 + i]) << "register " << i;
    }
}
