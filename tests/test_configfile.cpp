/*
 * Checks writing, line splitting, reading, applying and saving controller configuration files.
 * savedController builds the register image the expected data files were written for, so
 * writeConfigFile output can be compared byte for byte. Reading needs the "#CFG_Format=1" header,
 * checks registers 0 and 1 against the connected controller, and refuses the whole file on a bad
 * line, leaving no values. Lines of other shapes are skipped and listed. applyConfigFile copies an
 * accepted file's N values and status into the tables, and saveConfigFile must either replace a
 * file completely or keep the old one.
 */
#include "app/textlines.h"
#include "files/configfile.h"
#include "link/registers.h"
#include "support/qtprint.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace {

// The register image the expected files in tests/data were written for:
// register i holds hex 000102ii, register 00 also the device type in its top
// byte, register 40 hex 12345678, register 200 -1, status word hex 0000A500.
RegisterTables savedController(uint8_t type)
{
    RegisterTables t;
    for (int i = 0; i < 256; ++i)
        t.RTable[i] = 0x00010200 | i;
    // The device type goes in the top byte of register 0; for type 3 that gives 0x03010200.
    t.RTable[0] |= int32_t(uint32_t(type) << 24);
    t.RTable[40] = 0x12345678;
    t.RTable[200] = -1;
    t.StatusFlags = 0x0000A500;
    return t;
}

} // namespace

// --- writing -------------------------------------------------------------------

struct SaveCase
{
    const char *name;
    uint8_t type;
    bool saveAll;
    const char *expectedFile;
};

class WriteConfigFileTest : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(WriteConfigFileTest, MatchesTheExpectedFileByteForByte)
{
    const SaveCase &c = GetParam();
    const QByteArray expected = testData(QLatin1String(c.expectedFile));
    ASSERT_FALSE(expected.isEmpty()) << c.expectedFile;
    EXPECT_EQ(writeConfigFile(savedController(c.type), c.saveAll), expected);
}

// Types 0 and 3 and an unknown 7 are each saved with and without every nonvolatile register. Each
// result must equal its stored file exactly.
INSTANTIATE_TEST_SUITE_P(Files, WriteConfigFileTest,
    ::testing::Values(SaveCase {"type0", 0, false, "save_type0.cfg"},
        SaveCase {"type0_all_nonvol", 0, true, "save_type0_all.cfg"}, SaveCase {"type3", 3, false, "save_type3.cfg"},
        SaveCase {"type3_all_nonvol", 3, true, "save_type3_all.cfg"},
        SaveCase {"unknown_type", 7, false, "save_type7.cfg"},
        SaveCase {"unknown_type_all_nonvol", 7, true, "save_type7_all.cfg"}),
    [](const auto &info) { return std::string(info.param.name); });

// For type 1, register 0 holding 0x01000000 is written least significant byte first as "00000001".
// Register 40 holding 258 becomes the N line "02010000", and the status line ends the file. For
// type 7, register 40 has no class, so its line begins with a space.
TEST(WriteConfigFile, DocumentedLines)
{
    RegisterTables t;
    t.RTable[0] = 0x01000000; // type 1
    t.RTable[40] = 258;
    const QByteArray type1 = writeConfigFile(t, false);
    EXPECT_TRUE(type1.startsWith("#CFG_Format=1\r\nR 0 00000001\r\n"));
    EXPECT_TRUE(type1.contains("\r\nN 40 02010000\r\n"));
    EXPECT_TRUE(type1.endsWith("\r\nS 0 00000000\r\n"));

    t.RTable[0] = 0x07000000;
    t.RTable[40] = 0;
    EXPECT_TRUE(writeConfigFile(t, false).contains("\r\n 40 00000000\r\n"));
}

// The line splitter the configuration and logo files share.
TEST(SplitLines, EndsLinesAtLfWithOrWithoutCr)
{
    // A line ends only at LF, and a CR directly before it is dropped. A CR elsewhere stays, and a
    // final LF starts no extra line.
    const struct
    {
        const char *name;
        const char *text;
        QList<QByteArray> lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF alone", "a\nb\n", {"a", "b"}},
        {"last line without an end", "a\r\nb", {"a", "b"}},
        {"empty line in the middle kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"CR inside a line kept", "a\rb\r\n", {"a\rb"}},
        {"lone end gives one empty line", "\n", {""}},
        {"empty text", "", {}},
    };
    for (const auto &c : cases) {
        QList<QByteArray> lines;
        for (QByteArrayView line : splitLines(c.text))
            lines << line.toByteArray();
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// --- reading -------------------------------------------------------------------

// The connected controller: type 0 with its identity in registers 0 and 1.
class ParseConfigFileTest : public ::testing::Test
{
protected:
    // Registers 0 and 1 match the two identity lines parse() puts before every body, so only the
    // body decides the result.
    void SetUp() override
    {
        current.RTable[0] = 0x00000000;
        current.RTable[1] = 0x1000D02A;
        current.RTable[40] = 5;
    }

    // "2AD00010" is register 1's value 0x1000D02A written byte-reversed, matching SetUp.
    ConfigFile parse(const QByteArray &body)
    {
        return parseConfigFile("#CFG_Format=1\r\nR 0 00000000\r\nR 1 2AD00010\r\n" + body, current);
    }

    RegisterTables current;
};

// In a type 0 file only the N lines give loadable values: registers 34 and up except 35 and 57.
// The others carry no value for a load.
TEST_F(ParseConfigFileTest, SavedFileIsAcceptedWithItsNLinesAndStatus)
{
    current = savedController(0);
    const ConfigFile file = parseConfigFile(testData(QStringLiteral("save_type0.cfg")), current);
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    for (int i = 0; i < 256; ++i) {
        const bool isN = i >= 34 && i != 35 && i != 57;
        EXPECT_EQ(file.values[i].has_value(), isN) << i;
    }
    EXPECT_EQ(file.values[40], 0x12345678);
    EXPECT_EQ(file.values[200], -1);
    EXPECT_EQ(file.statusFlags, 0x0000A500);
}

// Saved with every nonvolatile register, the type 3 file yields a value for all 256.
TEST_F(ParseConfigFileTest, AllNonvolFileCarriesEveryRegister)
{
    current = savedController(3);
    const ConfigFile file = parseConfigFile(testData(QStringLiteral("save_type3_all.cfg")), current);
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(file.values[i].has_value()) << i;
}

struct ReadCase
{
    const char *name;
    QByteArray body; // after the header and the two matching identity lines
    ConfigFile::Error error;
    int line; // the line named in the result (the body starts at line 4)
};

class ReadRulesTest : public ParseConfigFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadRulesTest, FileIsAcceptedOrRefusedAsAWhole)
{
    const ReadCase &c = GetParam();
    const ConfigFile file = parse(c.body);
    EXPECT_EQ(file.error, c.error) << file.detail.toStdString();
    EXPECT_EQ(file.line, c.line);
    if (!file.ok()) {
        for (const auto &value : file.values)
            EXPECT_FALSE(value.has_value());
        EXPECT_FALSE(file.statusFlags.has_value());
        EXPECT_FALSE(file.detail.isEmpty());
    }
}

using Error = ConfigFile::Error;

INSTANTIATE_TEST_SUITE_P(Lines, ReadRulesTest,
    ::testing::Values(ReadCase {"matching_identity", "N 40 02010000\r\n", Error::None, 0},
        ReadCase {"comment_lines_skipped", "# N 40 zz\r\n#\r\n", Error::None, 0},
        ReadCase {"four_fields_skipped", "N 40 02010000 \r\nN 40 02010000 extra\r\n", Error::None, 0},
        ReadCase {"two_fields_skipped", "N 40\r\n\r\n", Error::None, 0},
        ReadCase {"other_class_skipped", "X 40 zz\r\n 41 00000000\r\nn 42 00000000\r\n", Error::None, 0},
        ReadCase {"R_lines_not_applied", "R 40 0201zz\r\n", Error::None, 0},
        ReadCase {"unix_line_ends", "N 40 02010000\nS 0 00A50000\n", Error::None, 0},
        ReadCase {"register_0_mismatch", "N 40 02010000\r\nR 0 00000003\r\n", Error::IdentityMismatch, 5},
        ReadCase {"register_1_mismatch_as_N", "N 1 2AD00011\r\n", Error::IdentityMismatch, 4},
        ReadCase {"lower_case_value", "N 40 0201000a\r\n", Error::Malformed, 4},
        ReadCase {"lower_case_status", "S 0 00a50000\r\n", Error::Malformed, 4},
        ReadCase {"lower_case_identity", "R 1 2ad00010\r\n", Error::Malformed, 4},
        ReadCase {"short_value", "N 40 0201000\r\n", Error::Malformed, 4},
        ReadCase {"value_longer_than_eight", "N 40 020100001\r\n", Error::Malformed, 4},
        ReadCase {"index_300", "N 300 00000000\r\n", Error::Malformed, 4},
        ReadCase {"index_with_leading_zero", "N 00 01000000\r\n", Error::Malformed, 4},
        ReadCase {"index_not_a_number", "N x 01000000\r\n", Error::Malformed, 4},
        ReadCase {"index_with_fraction", "N 40.6 00000000\r\n", Error::Malformed, 4},
        ReadCase {"index_with_sign", "N +40 00000000\r\n", Error::Malformed, 4},
        ReadCase {
            "bad_line_after_good_ones", "N 40 02010000\r\nN 41 02010000\r\nN 42 0201000g\r\n", Error::Malformed, 6}),
    [](const auto &info) { return std::string(info.param.name); });

// Of the two N lines for register 40, the later "02000000" (2) replaces "01000000" (1). An S line
// with index 7 is taken, its value "78563412" reading as 0x12345678.
TEST_F(ParseConfigFileTest, LastLineOfARegisterWinsAndStatusIsTaken)
{
    const ConfigFile file = parse("N 40 01000000\r\nN 40 02000000\r\nS 7 78563412\r\n");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.values[40], 2);
    EXPECT_EQ(file.statusFlags, 0x12345678);
}

struct NotConfigCase
{
    const char *name;
    QByteArray contents;
    int line;
    const char *detail;
};

class NotAConfigFileTest : public ParseConfigFileTest, public ::testing::WithParamInterface<NotConfigCase>
{
};

// Anything that is not a configuration file is refused, not loaded as a file
// without values (which would write the controller's table back as it is).
TEST_P(NotAConfigFileTest, IsMalformedWithTheReason)
{
    const ConfigFile file = parseConfigFile(GetParam().contents, current);
    EXPECT_EQ(file.error, Error::Malformed);
    EXPECT_EQ(file.line, GetParam().line);
    EXPECT_EQ(file.detail, QLatin1String(GetParam().detail));
}

INSTANTIATE_TEST_SUITE_P(Files, NotAConfigFileTest,
    ::testing::Values(NotConfigCase {"binary",
                          QByteArray("\x7f"
                                     "ELF\x02\0\0\n\x01",
                              9),
                          1,
                          "Line 1: \"\\x7fELF\\x02\\x00\\x00\" is not the header \"#CFG_Format=1\"; this is not a "
                          "configuration file."},
        NotConfigCase {"header_only", "#CFG_Format=1\r\n", 0,
            "The file has no register lines (\"N\" or \"R\", an index, a value)."},
        NotConfigCase {"header_and_status_only", "#CFG_Format=1\r\nS 0 00000000\r\n", 0,
            "The file has no register lines (\"N\" or \"R\", an index, a value)."},
        NotConfigCase {"register_lines_without_header", "R 0 00000000\r\nR 1 2AD00010\r\n", 1,
            "Line 1: \"R 0 00000000\" is not the header \"#CFG_Format=1\"; this is not a configuration file."},
        NotConfigCase {"other_format_version", "#CFG_Format=2\r\nR 0 00000000\r\n", 1,
            "Line 1: \"#CFG_Format=2\" is not the header \"#CFG_Format=1\"; this is not a configuration file."}),
    [](const auto &info) { return std::string(info.param.name); });

// A controller of an unknown type has no configuration registers: its file,
// saved without "SaveAllNonvol", marks none, so a load could only report a
// success that restored nothing. It is refused, and the reason names what
// the file is rather than claiming it has no register lines.
TEST_F(ParseConfigFileTest, FileOfAnUnknownTypeWithoutClassesIsRefusedForWhatItIs)
{
    current = savedController(7);
    const char *reason = "The register lines have no class: the file was saved from a controller of a type this tool "
                         "does not know, without \"SaveAllNonvol\", and a load restores no register from it.";
    // The stored file and one written now are refused alike.
    for (const QByteArray &contents : {testData(QStringLiteral("save_type7.cfg")), writeConfigFile(current, false)}) {
        const ConfigFile file = parseConfigFile(contents, current);
        EXPECT_EQ(file.error, Error::Malformed);
        EXPECT_EQ(file.line, 0);
        EXPECT_EQ(file.detail, QLatin1String(reason));
    }

    // With "SaveAllNonvol" the same controller's file loads every register.
    const ConfigFile all = parseConfigFile(testData(QStringLiteral("save_type7_all.cfg")), current);
    ASSERT_TRUE(all.ok()) << all.detail.toStdString();
    EXPECT_EQ(all.values[0], current.RTable[0]);
    EXPECT_EQ(all.values[255], current.RTable[255]);

    // One classed line among them makes an ordinary file of it.
    EXPECT_TRUE(parseConfigFile("#CFG_Format=1\r\n 40 00000000\r\nN 41 01000000\r\n", current).ok());
}

TEST_F(ParseConfigFileTest, SkippedLinesAreNamedWithTheirReason)
{
    const ConfigFile file = parse("N 40 02010000 \r\nX 41 00000000\r\n\r\n# note\r\nN 42 01000000\r\n");
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    EXPECT_EQ(file.values[42], 1);
    EXPECT_FALSE(file.values[40].has_value());
    EXPECT_EQ(describeSkipped(file),
        (QStringList {QStringLiteral("Line 4 (\"N 40 02010000 \") was skipped: it does not have exactly three fields "
                                     "separated by single spaces."),
            QStringLiteral("Line 5 (\"X 41 00000000\") was skipped: its class is not N, R or S.")}))
        << "empty and comment lines carry nothing and are not listed";
}

// Showing or comparing a file needs no controller: registers 0 and 1 are
// the file's own, and the "R" lines are kept with their class beside the
// "N" lines a load would take.
TEST_F(ParseConfigFileTest, FileReadWithoutAControllerKeepsEveryRegisterLineAndItsClass)
{
    const QByteArray contents = "#CFG_Format=1\r\nR 0 01000000\r\nR 1 2AD20010\r\nN 40 02000000\r\n"
                                "R 33 0A010200\r\nR 34 0A0102\r\nR 300 00000000\r\nS 0 00A50000\r\n";
    EXPECT_EQ(parseConfigFile(contents, current).error, Error::IdentityMismatch);

    const ConfigFile file = parseConfigFile(contents);
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    EXPECT_EQ(file.registers[0], 0x00000001);
    EXPECT_EQ(file.registers[1], 0x1000D22A);
    EXPECT_EQ(file.registers[33], 0x0002010A);
    EXPECT_EQ(file.registers[40], 2);
    EXPECT_FALSE(file.registers[34].has_value());
    EXPECT_EQ(file.classes[1], 'R');
    EXPECT_EQ(file.classes[40], 'N');
    EXPECT_EQ(file.classes[41], 0);
    // A load takes only the "N" lines.
    EXPECT_FALSE(file.values[33].has_value());
    EXPECT_EQ(file.values[40], 2);
    EXPECT_EQ(file.statusFlags, 0x0000A500);
    // Nothing the file holds is passed over in silence.
    ASSERT_EQ(file.skipped.size(), 2);
    EXPECT_EQ(file.skipped[0].line, 6);
    EXPECT_EQ(file.skipped[1].line, 7);
}

TEST_F(ParseConfigFileTest, EmptyOrMissingFileIsMalformed)
{
    // A missing file gets the same Malformed result as an empty one, together with a detail text.
    EXPECT_EQ(parseConfigFile(QByteArray(), current).error, Error::Malformed);
    const ConfigFile missing = loadConfigFile(QStringLiteral("/nonexistent/dir/x.cfg"), current);
    EXPECT_EQ(missing.error, Error::Malformed);
    EXPECT_FALSE(missing.detail.isEmpty());
}

TEST_F(ParseConfigFileTest, RefusedFileAppliesNothing)
{
    // The mismatch comes after an "N" line: nothing of the file may reach
    // the table the next "Write" sends from.
    const RegisterTables before = current;
    const ConfigFile file
        = parseConfigFile("#CFG_Format=1\r\nN 40 09000000\r\nR 0 00000003\r\nS 0 01000000\r\n", current);
    ASSERT_EQ(file.error, Error::IdentityMismatch);
    applyConfigFile(file, current);
    EXPECT_EQ(current.RTable, before.RTable);
    EXPECT_EQ(current.StatusFlags, before.StatusFlags);
}

TEST_F(ParseConfigFileTest, AcceptedFileIsApplied)
{
    // Registers without a line keep their values, so 41 stays 0. "N 255 FFFFFFFF" loads -1.
    const ConfigFile file = parse("N 40 09000000\r\nN 255 FFFFFFFF\r\nS 0 01000000\r\n");
    ASSERT_TRUE(file.ok());
    applyConfigFile(file, current);
    EXPECT_EQ(current.RTable[40], 9);
    EXPECT_EQ(current.RTable[255], -1);
    EXPECT_EQ(current.RTable[41], 0);
    EXPECT_EQ(current.StatusFlags, 1);
}

// --- saving --------------------------------------------------------------------

class SaveConfigFileTest : public ::testing::Test
{
protected:
    // Each test gets a fresh directory, which QTemporaryDir removes with the fixture.
    QTemporaryDir dir;
};

// Saving over an existing file leaves exactly the new bytes and a single file in the directory.
TEST_F(SaveConfigFileTest, WritesTheWholeFileAndReplacesAnOldOne)
{
    const QString path = dir.filePath(QStringLiteral("a.cfg"));
    ASSERT_TRUE(saveConfigFile(path, "old\r\n").ok());
    const QByteArray contents = writeConfigFile(savedController(0), false);
    ASSERT_TRUE(saveConfigFile(path, contents).ok());
    EXPECT_EQ(fileContents(path), contents);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"a.cfg"}) << "no temporary file left";
}

// A path inside a missing directory and a path that is itself a directory are both refused.
TEST_F(SaveConfigFileTest, UnwritableTargetIsReportedWithTheReason)
{
    const SaveResult missingDir = saveConfigFile(dir.filePath(QStringLiteral("no/such/dir/a.cfg")), "x");
    EXPECT_FALSE(missingDir.ok());
    EXPECT_FALSE(missingDir.error.isEmpty());

    const SaveResult isDir = saveConfigFile(dir.path(), "x");
    EXPECT_FALSE(isDir.ok());
}

TEST_F(SaveConfigFileTest, WriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    // A file size limit makes the write fail part-way, as a full disk would.
    const QString path = dir.filePath(QStringLiteral("a.cfg"));
    ASSERT_TRUE(saveConfigFile(path, "old contents\r\n").ok());

    // Limits file size to 1024 bytes and ignores SIGXFSZ, so the oversized write fails with an
    // error instead of the signal ending the process. Both are restored right after the save,
    // before any check can return early.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult result = saveConfigFile(path, writeConfigFile(savedController(0), false));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    // The old contents survive and no partial temporary file remains beside them.
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(fileContents(path), QByteArray("old contents\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"a.cfg"});
}
