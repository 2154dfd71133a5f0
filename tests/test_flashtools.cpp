/*
 * Tests the flashing tools without a controller. It covers the bossac command lines built from
 * window options or typed text, the parsing of bossac's progress output, and the splitting of its
 * carriage-return redraws into lines. It also covers the size and vector-table checks on a
 * firmware image against a processor, the backup files written from register tables, and one
 * flashing run driven through a fake process runner. In FlashRunTest, each call to the fake's
 * finish or print stands for the process ending or writing. The order of those calls in a test is
 * the order of events the run sees.
 */
#include "device/bulkroutines.h"
#include "files/backupfiles.h"
#include "files/configfile.h"
#include "firmware/bossaccommand.h"
#include "firmware/bossacoutput.h"
#include "firmware/flashrun.h"
#include "firmware/imagecheck.h"
#include "link/registers.h"
#include "support/casename.h"
#include "support/notfirmware.h"
#include "support/fakerunner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// --- the low-level window's command line -----------------------------------

struct BuildCase
{
    const char *name;
    // The options the window holds. file is the chosen image path and expected is the exact
    // command text.
    FlashOptions options;
    const char *file;
    const char *expected;
};

class BuildCommandTest : public ::testing::TestWithParam<BuildCase>
{
};

// Clears the three flags that are on by default. The defaults case shows these as -e, -b and -v,
// so the all-cleared case expects only -w, -u, -U0 and the port.
FlashOptions allCleared()
{
    FlashOptions o;
    o.erase = o.verify = o.boot = false;
    return o;
}

// Starts from the default options and applies one change, so each case differs from the defaults
// case only by what its lambda sets.
FlashOptions with(std::function<void(FlashOptions &)> change)
{
    FlashOptions o;
    change(o);
    return o;
}

TEST_P(BuildCommandTest, OptionsInTheirFixedOrder)
{
    const BuildCase &c = GetParam();
    // The port goes in as a bare name and comes out as -pttyUSB0. The file is wrapped in double
    // quotes, so a path with a space stays one visible word.
    EXPECT_EQ(
        BuildCommand(c.options, QStringLiteral("ttyUSB0"), QString::fromUtf8(c.file)), QString::fromUtf8(c.expected));
}

// Every expected line keeps one order: -w, -e, then -l or -u, -s, -b, -c, -t, -v, -U0, the port
// and the quoted file. A greyed lock gives -l just as a checked one does. An empty file name still
// gives a pair of quotes.
INSTANTIATE_TEST_SUITE_P(Cases, BuildCommandTest,
    ::testing::Values(BuildCase {"defaults", FlashOptions {}, "/home/ann/fw 2.bin",
                          R"(bossac -w -e -u -b -v -U0 -pttyUSB0 "/home/ann/fw 2.bin")"},
        BuildCase {"all cleared", allCleared(), "/tmp/fw.bin", R"(bossac -w -u -U0 -pttyUSB0 "/tmp/fw.bin")"},
        BuildCase {"lock replaces unlock", with([](FlashOptions &o) { o.lock = FlashOptions::Checked; }), "/tmp/fw.bin",
            R"(bossac -w -e -l -b -v -U0 -pttyUSB0 "/tmp/fw.bin")"},
        BuildCase {"greyed lock counts as lock", with([](FlashOptions &o) { o.lock = FlashOptions::Greyed; }),
            "/tmp/fw.bin", R"(bossac -w -e -l -b -v -U0 -pttyUSB0 "/tmp/fw.bin")"},
        BuildCase {"every option set", with([](FlashOptions &o) {
                       o.brownoutDetect = o.brownoutReset = o.security = true;
                       o.lock = FlashOptions::Checked;
                   }),
            "/tmp/fw.bin", R"(bossac -w -e -l -s -b -c -t -v -U0 -pttyUSB0 "/tmp/fw.bin")"},
        BuildCase {
            "no file chosen gives two quotes", FlashOptions {}, "", R"(bossac -w -e -u -b -v -U0 -pttyUSB0 "")"}),
    ByCaseName());

// The wizard's pair of commands has its own fixed order. The unlock run has only -u and the port,
// which is passed through unchanged even with its /dev prefix. The flash run has -e before -w and
// no lock flag, unlike BuildCommand's lines.
TEST(BossacCommands, WizardRunsUnlockThenEraseWriteBootVerifyWithForcedSerial)
{
    const FlashCommandLine unlock = unlockCommand(QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(unlock.text(), QLatin1String("bossac -u -U0 -p/dev/pts/4"));
    const FlashCommandLine flash = flashCommand(QStringLiteral("ttyUSB0"), QStringLiteral("/tmp/my fw.bin"));
    EXPECT_EQ(flash.program, QLatin1String("bossac"));
    // The argument list holds the path as one unquoted element, space included. Only text() adds
    // the quotes, for display.
    EXPECT_EQ(flash.arguments, QStringList({"-e", "-w", "-b", "-v", "-U0", "-pttyUSB0", "/tmp/my fw.bin"}));
    EXPECT_EQ(flash.text(), QLatin1String(R"(bossac -e -w -b -v -U0 -pttyUSB0 "/tmp/my fw.bin")"));
}

TEST(BossacCommands, TypedLineIsSplitIntoWordsWithoutAShell)
{
    // Words split on blanks, and a quoted part joins the text that touches it. So "/tmp/a b.bin";
    // becomes the single word /tmp/a b.bin; with its quotes removed.
    const FlashCommandLine line
        = splitCommandLine(QStringLiteral(R"(bossac -w -e -u -U0 -pttyUSB0 "/tmp/a b.bin"; rm -rf x)"));
    EXPECT_EQ(line.program, QLatin1String("bossac"));
    // The ";" reaches bossac as an argument of its own: no shell runs it.
    EXPECT_EQ(line.arguments, QStringList({"-w", "-e", "-u", "-U0", "-pttyUSB0", "/tmp/a b.bin;", "rm", "-rf", "x"}));
    // A line of blanks only gives an empty program rather than a failure.
    EXPECT_TRUE(splitCommandLine(QStringLiteral("   ")).program.isEmpty());
}

// --- bossac's output --------------------------------------------------------

struct ProgressCase
{
    const char *name;
    const char *line;
    // With -1 the pages and total fields are not checked.
    int percent; // -1: not a progress line
    int pages;
    int total;
};

class ProgressLineTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressLineTest, Parses)
{
    const ProgressCase &c = GetParam();
    // The parser returns no value for a line that is not a progress line, and percent, pages and
    // totalPages for one that is.
    const auto parsed = parseBossacProgress(QString::fromLatin1(c.line));
    if (c.percent < 0) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->percent, c.percent);
    EXPECT_EQ(parsed->pages, c.pages);
    EXPECT_EQ(parsed->totalPages, c.total);
}

// Lines as bossac 1.9.1 prints them (a 30-character bar).
INSTANTIATE_TEST_SUITE_P(Cases, ProgressLineTest,
    ::testing::Values(ProgressCase {"start of write", "[                              ] 0% (0/64 pages)", 0, 0, 64},
        ProgressCase {"mid write", "[=============                 ] 45% (29/64 pages)", 45, 29, 64},
        ProgressCase {"issue example", "[====  ] 45% (58/128 pages)", 45, 58, 128},
        ProgressCase {"complete", "[==============================] 100% (64/64 pages)", 100, 64, 64},
        ProgressCase {"erase line", "Erase flash", -1, 0, 0},
        ProgressCase {"write header", "Write 8192 bytes to flash (32 pages)", -1, 0, 0},
        ProgressCase {"verify result", "Verify successful", -1, 0, 0},
        ProgressCase {"more pages than total", "[===] 45% (70/64 pages)", -1, 0, 0},
        ProgressCase {"percent above 100", "[===] 450% (7/64 pages)", -1, 0, 0},
        ProgressCase {"leading zeros", "[===] 045% (029/064 pages)", 45, 29, 64},
        ProgressCase {"page count beyond an int", "[===] 45% (99999999999/64 pages)", -1, 0, 0}),
    ByCaseName());

// feed returns only lines ended by \n or \r and drops empty ones, so "\n\n" adds nothing. In the
// first feed, the \r right after a \n ends an empty line, and "[  " waits. The second feed
// completes "[    ] 0% (0/1 pages)" at its \r, and the 100% redraw waits for the third feed's \n.
TEST(OutputLineSplitter, ProgressRedrawsBecomeLinesAndTailsWait)
{
    OutputLineSplitter splitter;
    EXPECT_EQ(splitter.feed("Erase flash\n\nDone in 0.1 seconds\nWrite 256 bytes to flash (1 pages)\n\r[  "),
        QStringList({"Erase flash", "Done in 0.1 seconds", "Write 256 bytes to flash (1 pages)"}));
    EXPECT_EQ(splitter.feed("  ] 0% (0/1 pages)\r[===] 100% (1/1 pages)"), QStringList({"[    ] 0% (0/1 pages)"}));
    EXPECT_EQ(splitter.feed("\nVerify successful"), QStringList({"[===] 100% (1/1 pages)"}));
    // flush hands back the unended tail and empties the buffer, which is why a second flush
    // returns nothing.
    EXPECT_EQ(splitter.flush(), QStringList({"Verify successful"}));
    EXPECT_TRUE(splitter.flush().isEmpty());
}

// --- the image check --------------------------------------------------------

namespace {

// Little-endian words, as the processor reads its vector table.
QByteArray words(std::initializer_list<uint32_t> values)
{
    // Each value is appended low byte first, so 0x20004000 becomes the bytes 00 40 00 20.
    QByteArray bytes;
    for (uint32_t value : values) {
        for (int k = 0; k < 4; ++k)
            bytes += char((value >> (8 * k)) & 0xFF);
    }
    return bytes;
}

// `size` bytes that begin with a vector table every processor of the family
// starts from: the stack at the top of 16 KB of SRAM, the reset handler
// right after the table.
QByteArray firmware(qint64 size)
{
    // 0x20004000 is 0x20000000 plus 0x4000, the top of 16 KB. 0x00400009 is offset 8 from
    // 0x00400000, right after the two-word table. Its low bit is set because an even reset handler
    // is refused below.
    QByteArray image = words({0x20004000, 0x00400009});
    // The padding length is size minus 8, so callers must ask for at least 8 bytes.
    image += QByteArray(size - image.size(), '\x5A');
    return image;
}

} // namespace

struct ImageCase
{
    const char *name;
    qint64 size; // -1: no file
    // Chip id passed to checkFirmwareImageFor; the expected limit for each id is in the case
    // table.
    uint32_t chip;
    bool accepted;
    const char *reason; // part of the refusal
};

class ImageCheckTest : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(ImageCheckTest, SizeAgainstTheProcessorFlash)
{
    const ImageCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    if (c.size >= 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sizes under 8 bytes get filler only, because firmware() needs 8 bytes for its table. The
        // file closes at the end of this block, before the check reads it.
        file.write(c.size >= 8 ? firmware(c.size) : QByteArray(c.size, '\x5A'));
    }
    const ImageCheck check = checkFirmwareImageFor(path, c.chip);
    EXPECT_EQ(check.ok(), c.accepted) << qPrintable(check.error);
    if (!c.accepted) {
        EXPECT_TRUE(check.error.contains(QLatin1String(c.reason))) << qPrintable(check.error);
    }
}

// The flash limit is inclusive: 131072 bytes pass and 131073 fail. 0x289B07E1 differs from
// kSam4s2b only in its last bit and still gets the 131072-byte limit. The unknown id accepts
// 262144 bytes. Empty and missing files are refused with their own wording.
INSTANTIATE_TEST_SUITE_P(Cases, ImageCheckTest,
    ::testing::Values(ImageCase {"SAM3N2B full flash", 131072, 0x29490760, true, ""},
        ImageCase {"SAM3N2B one byte over", 131073, 0x29490760, false, "more than the 131072 bytes"},
        ImageCase {"SAM4S2B silicon version ignored", 131073, 0x289B07E1, false, "more than the 131072 bytes"},
        ImageCase {"SAM4S4B 200 KB", 204800, 0x289B09E0, true, ""},
        ImageCase {"SAM4S4B over 256 KB", 262145, 0x289B09E0, false, "more than the 262144 bytes"},
        ImageCase {"unknown processor 256 KB", 262144, 0x12345678, true, ""},
        ImageCase {"empty file", 0, 0x289B07E0, false, "is empty"},
        ImageCase {"missing file", -1, 0x289B07E0, false, "does not exist"}),
    ByCaseName());

struct VectorCase
{
    const char *name;
    QByteArray image;
    uint32_t chip;
    // The reason is matched as a substring of the refusal, so it may give only part of the
    // message.
    const char *reason; // part of the refusal; empty when accepted
};

class VectorTableTest : public ::testing::TestWithParam<VectorCase>
{
};

TEST_P(VectorTableTest, ImageMustBeginWithAVectorTable)
{
    const VectorCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.image);
    // Closing writes the bytes to disk before checkFirmwareImageFor opens the same path.
    file.close();
    const ImageCheck check = checkFirmwareImageFor(path, c.chip);
    if (QByteArrayView(c.reason).isEmpty()) {
        EXPECT_TRUE(check.ok()) << qPrintable(check.error);
        return;
    }
    EXPECT_FALSE(check.ok());
    EXPECT_TRUE(check.error.contains(QLatin1String(c.reason))) << qPrintable(check.error);
    // Every refusal names the file and ends with the same closing sentence.
    EXPECT_TRUE(check.error.contains(path));
    EXPECT_TRUE(check.error.endsWith(QLatin1String("Nothing was flashed."))) << qPrintable(check.error);
}

constexpr uint32_t kSam3n2b = 0x29490760;
constexpr uint32_t kSam4s2b = 0x289B07E0;

// Every case but the short one and the text file is 8 table bytes plus 1016 zeros, an image of
// 1024 bytes from 0x00400000 to 0x004003FF. So 0x00400401 is outside the image and 0x004003FF is
// accepted as its last byte. A stack of exactly 0x20010000 passes on kSam4s2b, whose 64 KB SRAM
// ends there, and on the unknown id. It fails on kSam3n2b, whose SRAM ends at 0x20004000, and one
// word higher, at 0x20010004, it fails on kSam4s2b as well.
const VectorCase kVectorCases[] = {
    {"text file", textFile(), kSam4s2b, "0x622F2123, outside the processor's SRAM (0x20000000 to 0x20010000)"},
    {"random bytes", randomBytes(0x2545F491), kSam4s2b, "does not begin with a processor vector table"},
    {"reset handler past the image", words({0x20004000, 0x00400401}) + QByteArray(1016, '\0'), kSam4s2b,
        "reset handler 0x00400401 points outside the image, which lies from 0x00400000 to 0x004003FF"},
    {"reset handler below the flash", words({0x20004000, 0x00000101}) + QByteArray(1016, '\0'), kSam4s2b,
        "points outside the image"},
    {"reset handler even", words({0x20004000, 0x00400100}) + QByteArray(1016, '\0'), kSam4s2b,
        "0x00400100, an even address"},
    {"stack not aligned", words({0x20003FFE, 0x00400009}) + QByteArray(1016, '\0'), kSam4s2b,
        "0x20003FFE is not word aligned"},
    {"stack below the SRAM", words({0x1FFFFFFC, 0x00400009}) + QByteArray(1016, '\0'), kSam4s2b,
        "outside the processor's SRAM"},
    {"64 KB stack on the 16 KB SAM3N2B", words({0x20010000, 0x00400009}) + QByteArray(1016, '\0'), kSam3n2b,
        "outside the processor's SRAM (0x20000000 to 0x20004000)"},
    {"64 KB stack on the SAM4S2B", words({0x20010000, 0x00400009}) + QByteArray(1016, '\0'), kSam4s2b, ""},
    {"64 KB stack on an unknown processor", words({0x20010000, 0x00400009}) + QByteArray(1016, '\0'), 0x12345678, ""},
    {"stack one word past the SRAM", words({0x20010004, 0x00400009}) + QByteArray(1016, '\0'), kSam4s2b,
        "outside the processor's SRAM"},
    {"reset handler on the last byte", words({0x20004000, 0x004003FF}) + QByteArray(1016, '\0'), kSam4s2b, ""},
    {"too short for a table", QByteArray("\x00\x40\x00", 3), kSam4s2b, "too few for the vector table"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VectorTableTest, ::testing::ValuesIn(kVectorCases), ByCaseName());

TEST(ImageCheck, UnreadableFileIsRefused)
{
    // The check relies on file permissions, which do not stop the root user, so the test cannot
    // fail the read as root.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    file.setPermissions(QFileDevice::WriteOwner);
    // Leaves only the write-owner bit so reading fails. Passes the two limits directly instead of
    // a chip id.
    EXPECT_TRUE(checkFirmwareImage(path, 131072, 65536).error.contains(QLatin1String("cannot be read")));
}

// --- the backup files -------------------------------------------------------

TEST(BackupFiles, ConfigurationAndLogoAreWrittenByNameAndLoadBack)
{
    QTemporaryDir dir;
    RegisterTables tables;
    tables.RTable[0] = 0x00000001; // device type 0
    tables.RTable[1] = 0x1000D02A;
    // The top byte gives the serial's letter and the low 16 bits its number: 0x04D2 is 1234.
    tables.RTable[3] = 0x4B0004D2; // "K-1234"
    tables.RTable[0x28] = 0x12345678;
    tables.LTable[0] = 0x01020304;
    tables.LTable[0x7F] = -1;
    const QDateTime when(QDate(2026, 12, 13), QTime(4, 5, 6));
    // Names are the serial, an underscore and the time as yyyyMMdd-hhmmss. The backups folder does
    // not exist beforehand, so writing also creates it.
    const BackupFiles files = writeBackupFiles(tables, true, when, dir.filePath(QStringLiteral("backups")));
    ASSERT_TRUE(files.ok()) << qPrintable(files.error);
    EXPECT_EQ(files.configPath, dir.filePath(QStringLiteral("backups/K-1234_20261213-040506.cfg")));
    EXPECT_EQ(files.logoPath, dir.filePath(QStringLiteral("backups/K-1234_20261213-040506.lgo")));

    QFile logo(files.logoPath);
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    const QByteArray logoText = logo.readAll();
    // Each logo line is :L, a two-digit hex index, eight hex digits and #\r\n. 0x01020304 is
    // written low byte first as 04030201. The unset entry 1 gives zeros, and -1 at 0x7F gives
    // FFFFFFFF.
    EXPECT_TRUE(logoText.startsWith(":L0004030201#\r\n:L0100000000#\r\n"));
    EXPECT_TRUE(logoText.endsWith(":L7FFFFFFFFF#\r\n"));
    const LogoFile parsed = parseLogoFile(logoText);
    ASSERT_TRUE(parsed.ok()) << qPrintable(parsed.error);
    // One command per LTable entry, 0 through 0x7F.
    EXPECT_EQ(parsed.commands.size(), 128);

    const ConfigFile config = loadConfigFile(files.configPath, tables);
    ASSERT_TRUE(config.ok()) << qPrintable(config.detail);
    EXPECT_EQ(config.values[0x28], 0x12345678);
}

TEST(BackupFiles, SerialNamesAndAFolderThatCannotBeMade)
{
    RegisterTables tables;
    EXPECT_EQ(backupSerialName(tables), QLatin1String("no-serial"));
    tables.RTable[3] = int32_t(0x2F000007); // "/" is no file name character
    // 0x2F in the top byte puts a "/" in the serial, and it comes out as "_". The number 7 is
    // kept.
    EXPECT_EQ(backupSerialName(tables), QLatin1String("_-7"));

    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made under a regular file, so the write fails and leaves configPath
    // empty.
    const BackupFiles files = writeBackupFiles(tables, true, QDateTime::currentDateTime(), blocker.fileName() + "/sub");
    EXPECT_FALSE(files.ok());
    EXPECT_TRUE(files.configPath.isEmpty());
}

TEST(BackupFiles, WindowAndCommandLineKeepTheirCopiesInOneFolder)
{
    QTemporaryDir home;
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    // Points the per-user data location at a temporary folder so the expected path can be checked
    // exactly.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvenor"));

    QCoreApplication::setApplicationName(QStringLiteral("kalvenor-config"));
    const QString windowFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/backups";
    EXPECT_EQ(defaultBackupFolder(), windowFolder);
    QCoreApplication::setApplicationName(QStringLiteral("kalvenor-cli"));
    // Both application names resolve to the kalvenor-config folder, so the window and the
    // command-line tool share their backups.
    EXPECT_EQ(defaultBackupFolder(), windowFolder);
    EXPECT_EQ(windowFolder, home.path() + "/Kalvenor/kalvenor-config/backups");

    // Restores the process-wide names and environment so later tests see their earlier values.
    QCoreApplication::setApplicationName(before);
    QCoreApplication::setOrganizationName(QString());
    qputenv("XDG_DATA_HOME", dataHomeBefore);
}

// --- one flashing run -------------------------------------------------------

class FlashRunTest : public ::testing::Test
{
protected:
    FakeRunner runner;
    // The run is built on the fake, so every process it starts appears in runner.starts.
    FlashRun run {runner};
    QSignalSpy finished {&run, &FlashRun::finished};
    const QList<FlashCommandLine> commands {unlockCommand("ttyUSB0"), flashCommand("ttyUSB0", "/tmp/fw.bin")};

    // Reads the FlashResult from the first argument of the latest finished signal. It is valid
    // only after at least one emission.
    FlashResult last() const { return finished.last().at(0).value<FlashResult>(); }
};

TEST_F(FlashRunTest, UnlockExitCodeIsIgnoredAndTheSecondRunDecides)
{
    QSignalSpy progress(&run, &FlashRun::progress);
    run.start(commands);
    // start launches only the first command; the second waits for the first to end.
    ASSERT_EQ(runner.starts.size(), 1);
    EXPECT_EQ(runner.starts[0].arguments, QStringList({"-u", "-U0", "-pttyUSB0"}));
    // Exit code 1 from the unlock run does not end the run: the flash run still starts and nothing
    // is finished yet.
    runner.finish(1); // nothing was locked
    ASSERT_EQ(runner.starts.size(), 2);
    EXPECT_EQ(finished.count(), 0);
    runner.print("Write 512 bytes to flash (2 pages)\n\r[               ] 50% (1/2 pages)");
    // The 50% redraw has no \r or \n after it and is still reported. When the next \r later ends
    // that line, it is not reported a second time, which gives the count of 2 below.
    ASSERT_EQ(progress.count(), 1) << "the redraw shows before the next one ends it";
    EXPECT_EQ(progress.last().at(0).value<BossacProgress>().percent, 50);
    runner.print("\r[==============================] 100% (2/2 pages)\n");
    ASSERT_EQ(progress.count(), 2) << "each redraw once";
    EXPECT_EQ(progress.last().at(0).value<BossacProgress>().percent, 100);
    runner.finish(0);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(last().ok());
}

TEST_F(FlashRunTest, NonZeroExitFailsWithTheLastLines)
{
    run.start(commands);
    runner.finish(0);
    runner.print("Verify failed\nPage errors: 1\nByte errors: 3\n");
    // Exit code 2 from the flash run fails the whole run, and the result keeps the lines printed
    // before it.
    runner.finish(2);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(last().outcome, FlashResult::Outcome::Failed);
    EXPECT_EQ(last().exitCode, 2);
    EXPECT_EQ(last().lastLines, QStringList({"Verify failed", "Page errors: 1", "Byte errors: 3"}));
}

TEST_F(FlashRunTest, MissingToolStartsNothingAndSaysWhatToInstall)
{
    // With no tool found, start emits finished with NotStarted at once and launches nothing.
    runner.installed = false;
    run.start(commands);
    EXPECT_TRUE(runner.starts.isEmpty());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(last().outcome, FlashResult::Outcome::NotStarted);
    EXPECT_TRUE(last().detail.contains(QLatin1String("install the bossa-cli package")));
}

TEST_F(FlashRunTest, FailureToStartTheUnlockRunEndsAtOnce)
{
    run.start(commands);
    // A start failure on the first command ends the run without trying the second, and reports the
    // same install hint as a missing tool.
    runner.refuseStart(QStringLiteral("Permission denied"));
    EXPECT_EQ(runner.starts.size(), 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(last().outcome, FlashResult::Outcome::NotStarted);
    EXPECT_TRUE(last().detail.contains(QLatin1String("install the bossa-cli package")));
}

TEST_F(FlashRunTest, CancelStopsTheProcess)
{
    run.start(commands);
    runner.finish(0);
    // Cancelling during the flash run stops its process once and emits a single Cancelled result.
    run.cancel();
    EXPECT_EQ(runner.stops, 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(last().outcome, FlashResult::Outcome::Cancelled);
}
