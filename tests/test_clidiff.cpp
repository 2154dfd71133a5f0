// kalvenor-cli diff and show: configuration files by register name, against
// each other and against kalvenor-sim over a pseudo-terminal.

#include "tests/support/casename.h"
#include "tests/support/qtprint.h"
#include "tests/support/simprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prefix of every error line from the CLI, used to check the whole start of a bad-file message.
const QString kCliName = QStringLiteral("kalvenor-cli: ");

// Splits on CRLF and drops empty parts, so a trailing CRLF gives no empty last line; an unreadable
// file gives an empty list, which the size checks then fail.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Joins with CRLF and adds one closing CRLF, the same layout readLines splits, written as Latin-1.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    // ASSERT in a void helper returns only from this helper; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

// A file saved from the simulated controller, and copies of it edited line
// by line (line n of the file is register n - 1).
class CliDiff : public ::testing::Test
{
protected:
    // Every test starts from a file saved through the SIMULATOR port into its own temporary
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const CliRun save = runCli(
            {QStringLiteral("--port"), QStringLiteral("SIMULATOR"), QStringLiteral("save"), path("saved.cfg")});
        ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();
        m_saved = readLines(path("saved.cfg"));
        // The index arithmetic in edited() and the expected line positions below rely on this line
        // count.
        ASSERT_EQ(m_saved.size(), 258);
    }

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The saved file with some register lines replaced.
    QString edited(const char *name, const QList<std::pair<int, const char *>> &lines)
    {
        QStringList copy = m_saved;
        for (const auto &[index, line] : lines)
            copy[1 + index] = QLatin1String(line);
        writeLines(path(name), copy);
        return path(name);
    }

    // Prefixes the diff subcommand; with no --port these runs compare files only.
    CliRun diff(const QStringList &arguments) { return runCli(QStringList {QStringLiteral("diff")} + arguments); }

    QTemporaryDir m_dir;
    QStringList m_saved;
};

TEST_F(CliDiff, EqualFilesExitZeroAndAllListsEveryRegisterOnce)
{
    // A file compared with itself gives exit 0 and no output; --all then lists the equal registers
    // as well.
    const CliRun same = diff({path("saved.cfg"), path("saved.cfg")});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

    const CliRun all = diff({path("saved.cfg"), path("saved.cfg"), QStringLiteral("--all")});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    const QStringList lines = all.outLines();
    // 256 registers, the vendor name's eight and the product name's three
    // each as one line.
    ASSERT_EQ(lines.size(), 256 - 7 - 2);
    EXPECT_EQ(lines[5],
        QStringLiteral("5,6,7,8,9,10,11,12 4252454E,4D41524B,00000000,00000000,00000000,00000000,00000000,00000000 "
                       "4252454E,4D41524B,00000000,00000000,00000000,00000000,00000000,00000000 Vendor name (R): "
                       "\"BRENMARK\" -> \"BRENMARK\""));
    EXPECT_EQ(lines[7 + 0x21 - 0x10],
        QStringLiteral("33 0A010200 0A010200 Field bus (R): address 10, 19200, Even, 1 Stop Bit -> address 10, 19200, "
                       "Even, 1 Stop Bit"));
}

TEST_F(CliDiff, ChangedBusAddressIsOneLineWithBothValuesAndExitsSeven)
{
    // Only the first byte of register 0x21 changes, 0A to 07, and the decoded address follows from
    // 10 to 7; exit 7 marks that differences were found.
    const QString changed = edited("bus.cfg", {{0x21, "R 33 07010200"}});
    const CliRun run = diff({path("saved.cfg"), changed});
    EXPECT_EQ(run.exitCode, 7) << run.err.toStdString();
    EXPECT_EQ(run.outLines(),
        QStringList {QStringLiteral("33 0A010200 07010200 Field bus (R): address 10, 19200, Even, 1 Stop Bit -> "
                                    "address 7, 19200, Even, 1 Stop Bit")});
}

struct DiffLineCase
{
    const char *name;
    QList<std::pair<int, const char *>> lines; // replaced in the second file
    QStringList expected;
};

// Combines the CliDiff fixture and its saved file with a parameter naming the lines to replace.
class CliDiffLines : public CliDiff, public ::testing::WithParamInterface<DiffLineCase>
{
};

TEST_P(CliDiffLines, NameTheRegistersAndDecodeBothValues)
{
    const CliRun run = diff({path("saved.cfg"), edited("edited.cfg", GetParam().lines)});
    EXPECT_EQ(run.exitCode, 7) << run.err.toStdString();
    // The output is compared whole, so lines come in register order whatever order the edits were
    // listed in: the third case lists 0x23 before 0x1A yet expects register 26 first.
    EXPECT_EQ(run.outLines(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliDiffLines,
    ::testing::Values(
        // "BRENMARK" -> "BRANDMARK": three registers, one line.
        DiffLineCase {"text field changed in three registers",
            {{5, "R 5 4252414E"}, {6, "R 6 444D4152"}, {7, "R 7 4B000000"}},
            {QStringLiteral("5,6,7 4252454E,4D41524B,00000000 4252414E,444D4152,4B000000 Vendor name (R): "
                            "\"BRENMARK\" -> \"BRANDMARK\"")}},
        // Bit 9 (WIFI) on, bit 14 (AO1) off.
        DiffLineCase {"features added and removed", {{1, "R 1 2A920010"}},
            {QStringLiteral("1 2AD00010 2A920010 Product configuration (R): 1: QAV50/QAD/QAB600; MODBUS, CO2, "
                            "Humdity, CE, AO1, AO2 -> 1: QAV50/QAD/QAB600; MODBUS, CO2, Humdity, WIFI, CE, AO2; "
                            "added: WIFI; removed: AO1")}},
        DiffLineCase {"device id 0 and a float trim", {{0x23, "R 35 00000000"}, {0x1A, "R 26 0000C03F"}},
            {QStringLiteral("26 000000BF 0000C03F Temperature trim C (R): -0.5 -> 1.5"),
                QStringLiteral("35 E9030000 00000000 Device id (R): 1001 -> 0 = Auto")}},
        DiffLineCase {"register no page reads, with its class", {{0x28, "N 40 00000000"}},
            {QStringLiteral("40 A17EE256 00000000 not interpreted (N)")}},
        // Another unit of the same type: K-1234 -> A-291.
        DiffLineCase {"another serial number gives a header", {{3, "R 3 23010041"}},
            {QStringLiteral("# The two come from different controllers: first S/N K-1234, device type 0; second S/N "
                            "A-291, device type 0."),
                QStringLiteral("3 D204004B 23010041 Serial number (R): K-1234 -> A-291")}}),
    ByCaseName());

struct BadFileCase
{
    const char *name;
    QByteArray contents; // empty: no file at all
    const char *detail;
};

class CliDiffBadFile : public CliDiff, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(CliDiffBadFile, ExitsTwoWithTheReasonWhicheverSideItIs)
{
    const QString bad = path("bad.cfg");
    // An empty contents value means the file is never created, which gives the missing-file case.
    if (!GetParam().contents.isEmpty()) {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    // Runs both argument orders, so the bad file must be reported whether it comes first or
    // second.
    for (const QStringList &arguments : {QStringList {bad, path("saved.cfg")}, QStringList {path("saved.cfg"), bad}}) {
        const CliRun run = diff(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        // Exactly one stderr line: the reason for the bad file and nothing more.
        ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(kCliName + bad + QStringLiteral(": ") + QLatin1String(GetParam().detail)))
            << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliDiffBadFile,
    ::testing::Values(BadFileCase {"missing file", {}, "The file could not be read: "},
        BadFileCase {"not a configuration file", "hello\r\n", "Line 1: \"hello\" is not the header \"#CFG_Format=1\""},
        BadFileCase {"lower-case value", "#CFG_Format=1\r\nN 40 a17ee256\r\n",
            "Line 2: the value \"a17ee256\" is not eight upper-case hexadecimal digits."}),
    ByCaseName());

// --- against the controller ---------------------------------------------------

class CliDiffController : public CliDiff
{
protected:
    // Each call goes to this fixture's own simulator over its pseudo-terminal.
    CliRun cli(const QStringList &arguments) { return runCliPatiently(m_sim, arguments); }

    SimProcess m_sim;
};

TEST_F(CliDiffController, FileAgainstTheControllerThatSavedItExitsZeroThenNamesAChange)
{
    ASSERT_FALSE(m_sim.ptyPath().isEmpty()) << m_sim.startError().toStdString();
    const CliRun save = cli({QStringLiteral("save"), path("sim.cfg")});
    ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();

    // diff with a single file compares it with the controller on the port.
    const CliRun same = cli({QStringLiteral("diff"), path("sim.cfg")});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

    // Address 5, 9600, None, 2 Stop Bits.
    ASSERT_EQ(cli({QStringLiteral("send"), QStringLiteral(":W2105000001#")}).exitCode, 0);
    // The write above changed register 33 on the controller, so the file's value comes first, the
    // controller's second, and the run exits 7.
    const CliRun changed = cli({QStringLiteral("diff"), path("sim.cfg")});
    EXPECT_EQ(changed.exitCode, 7) << changed.err.toStdString();
    EXPECT_EQ(changed.outLines(),
        QStringList {QStringLiteral("33 0A010200 05000001 Field bus (R): address 10, 19200, Even, 1 Stop Bit -> "
                                    "address 5, 9600, None, 2 Stop Bits")});
}

// A file of the window's "SaveAllNonvol" marks the identity registers "N":
// the dry run names them with the controller's value first, as diff does,
// and says the load will not write them.
TEST_F(CliDiffController, DryRunPrintsTheSameDecodedLines)
{
    ASSERT_FALSE(m_sim.ptyPath().isEmpty()) << m_sim.startError().toStdString();
    // --all-nonvol saves the file the way the window's SaveAllNonvol does.
    const CliRun save = cli({QStringLiteral("save"), path("all.cfg"), QStringLiteral("--all-nonvol")});
    ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();
    // Two writes change registers 33 and 5 on the controller, so only these two differ from the
    // saved file.
    ASSERT_EQ(
        cli({QStringLiteral("send"), QStringLiteral(":W2105000001#"), QStringLiteral(":W0541424344#")}).exitCode, 0);

    // --dry-run lists what a load would change and exits 0 without writing.
    const CliRun dry = cli({QStringLiteral("load"), path("all.cfg"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_EQ(dry.outLines(),
        (QStringList {QStringLiteral("5 41424344 4252454E Vendor name: \"ABCDMARK\" -> \"BRENMARK\" (not written: "
                                     "identity or read-only register)"),
            QStringLiteral("33 05000001 0A010200 Field bus: address 5, 9600, None, 2 Stop Bits -> address 10, 19200, "
                           "Even, 1 Stop Bit (not written: identity or read-only register)")}));
}

TEST(CliDiffNoAnswer, SilentControllerExitsThreeAndPrintsNoComparison)
{
    SimProcess sim({QStringLiteral("--silent-from"), QStringLiteral("1")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.cfg"));
    // The file is saved through the SIMULATOR port; the silent simulator is used only for the
    // diff.
    ASSERT_EQ(
        runCli({QStringLiteral("--port"), QStringLiteral("SIMULATOR"), QStringLiteral("save"), file}).exitCode, 0);

    // With no answer from the controller there is nothing to compare: exit 3 and empty stdout.
    const CliRun run = runCli({QStringLiteral("--port"), sim.ptyPath(), QStringLiteral("diff"), file});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

// --- show ---------------------------------------------------------------------

TEST_F(CliDiff, ShowPrintsTheFileDecodedWithoutAPort)
{
    // show reads only the file and needs no --port.
    const CliRun run = runCli({QStringLiteral("show"), path("saved.cfg")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.outLines();
    // The same 247 lines as diff --all: 256 registers, with the vendor name's registers and the
    // product name's registers each merged into one line.
    ASSERT_EQ(lines.size(), 256 - 7 - 2);
    const QStringList expected = {
        QStringLiteral("0 01000000 Device type (R): type 0"),
        QStringLiteral("1 2AD00010 Product configuration (R): 1: QAV50/QAD/QAB600; MODBUS, CO2, Humdity, CE, AO1, "
                       "AO2"),
        QStringLiteral("2 0F031800 Date code (R): 15/03/24"),
        QStringLiteral("3 D204004B Serial number (R): K-1234"),
        QStringLiteral("4 01000000 Vendor id (R): 1"),
        QStringLiteral("5,6,7,8,9,10,11,12 4252454E,4D41524B,00000000,00000000,00000000,00000000,00000000,00000000 "
                       "Vendor name (R): \"BRENMARK\""),
        QStringLiteral("13,14,15 51415635,30000000,00000000 Product name (R): \"QAV50\""),
        QStringLiteral("16 A69B443C AO1_interceptY (R): 0.012"),
    };
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(lines[7 + 0x1F - 0x10],
        QStringLiteral("31 3C1E1E0A Filters (R): CO2 60s, Temperature 30s, Humidity 30s, Lux 10s"));
    EXPECT_EQ(
        lines.last(), QStringLiteral("255 ") + m_saved[256].section(' ', 2) + QStringLiteral(" not interpreted (N)"));
}

} // namespace
