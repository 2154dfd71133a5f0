/*
 * Tests the journal of device jobs. journalLine writes an entry as one JSON line and parseJournal
 * reads lines back, turning damaged ones into warnings. The Journal class appends such lines to a
 * file and reads them. The file also tests parsing of date filters, selecting and ordering
 * entries, and CSV export. Every test builds entries with the entry helper and compares results
 * through jobsOf, so a failure shows as a short list of "serial job" strings.
 */
#include "files/journal.h"
#include "files/journalentry.h"
#include "files/journalview.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A fixed time with a one-hour offset (3600 s), so tests can check that the zone survives writing
// and reading instead of being turned into UTC.
const QDateTime kMorning(QDate(2026, 12, 13), QTime(9, 15, 30), Qt::OffsetFromUTC, 3600);

// Every field except serial, job and time is fixed, so entries built here differ only in what a
// test chooses to vary.
JournalEntry entry(const QString &serial, const QString &job, const QDateTime &time = kMorning)
{
    JournalEntry e;
    e.time = time;
    e.program = QStringLiteral("kalvenor-cli");
    e.port = QStringLiteral("/dev/ttyUSB0");
    e.serial = serial;
    e.product = QStringLiteral("KALVENOR 700");
    e.firmware = QStringLiteral("3.12");
    e.job = job;
    return e;
}

// The strings keep the list's order, so comparing two lists checks both which entries were picked
// and their sequence.
QStringList jobsOf(const QList<JournalEntry> &entries)
{
    QStringList jobs;
    for (const JournalEntry &e : entries)
        jobs << e.serial + QLatin1Char(' ') + e.job;
    return jobs;
}

} // namespace

TEST(JournalLine, EntryReadsBackAsWrittenOnOneLineWithItsZone)
{
    JournalEntry written = entry(QStringLiteral("K-1234"), QStringLiteral("firmware"));
    written.firmwareAfter = QStringLiteral("3.20");
    written.files << JournalFile {QStringLiteral("/tmp/a b.bin"), QStringLiteral("00ff")};
    written.backups << QStringLiteral("/data/backups/K-1234_20261213-091530.cfg");
    written.registers = {0x21, 0x23};
    written.outcome = JournalEntry::Outcome::Failed;
    // The newline and the quotes in the message must be escaped in the JSON, or the entry would
    // spill over several lines; the count of exactly one '\n' checks this.
    written.message = QStringLiteral("first line\nsecond \"quoted\" line");

    const QByteArray line = journalLine(written);
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_TRUE(line.endsWith('\n'));
    // The time is written with milliseconds and with its own +01:00 offset.
    EXPECT_TRUE(line.contains(R"("time":"2026-12-13T09:15:30.000+01:00")")) << line.constData();
    EXPECT_TRUE(line.contains(R"("outcome":"failed")")) << line.constData();

    const JournalContents read = parseJournal(line);
    EXPECT_TRUE(read.warnings.isEmpty());
    ASSERT_EQ(read.entries.size(), 1);
    // Whole-entry equality covers files, backups, registers, outcome and the multi-line message
    // together.
    EXPECT_EQ(read.entries[0], written);
    EXPECT_EQ(read.entries[0].time.offsetFromUtc(), 3600);
}

TEST(JournalLine, FileHashIsTheSha256OfItsBytes)
{
    const JournalFile file = journalFile(QStringLiteral("relative/unit.cfg"), "abc");
    EXPECT_EQ(file.sha256, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A relative path comes back absolute but still ends in the relative part given.
    EXPECT_TRUE(QDir::isAbsolutePath(file.path));
    EXPECT_TRUE(file.path.endsWith(QStringLiteral("/relative/unit.cfg")));
}

struct DamageCase
{
    const char *name;
    QByteArray contents; // between a good first line and, where given, a good last one
    bool goodLineAfter;
    // The 1-based line numbers each warning must start with as "line N ", in the order the
    // warnings are given.
    QList<int> warnedLines;
};

class JournalDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(JournalDamage, DamagedLineIsSkippedWithAWarningNamingIt)
{
    const DamageCase &c = GetParam();
    QByteArray contents = journalLine(entry(QStringLiteral("K-1"), QStringLiteral("save"))) + c.contents;
    if (c.goodLineAfter)
        contents += journalLine(entry(QStringLiteral("K-1"), QStringLiteral("load")));

    const JournalContents read = parseJournal(contents);
    const QStringList expected = c.goodLineAfter ? QStringList {"K-1 save", "K-1 load"} : QStringList {"K-1 save"};
    EXPECT_EQ(jobsOf(read.entries), expected);
    ASSERT_EQ(read.warnings.size(), c.warnedLines.size()) << read.warnings.join('\n').toStdString();
    for (qsizetype i = 0; i < c.warnedLines.size(); ++i)
        EXPECT_TRUE(read.warnings[i].startsWith(QStringLiteral("line %1 ").arg(c.warnedLines[i])))
            << read.warnings[i].toStdString();
}

// In the first case the damaged text has no newline and ends the input. In the second, the cut
// line ends with a newline, so the good line after it still parses. The blank and CRLF case
// expects two good entries and no warning at all.
INSTANTIATE_TEST_SUITE_P(Lines, JournalDamage,
    ::testing::Values(
        DamageCase {"truncated_last_line", R"({"time":"2026-12-13T09:15:30+01:00","job":"lo)", false, {2}},
        DamageCase {"truncated_line_closed_by_the_next", "{\"time\":\"2026-12-13T09:15\n", true, {2}},
        DamageCase {"garbage", "\x01\x02 not json\n", true, {2}},
        DamageCase {"array_instead_of_object", "[1,2]\n", true, {2}},
        DamageCase {"no_job",
            R"({"time":"2026-12-13T09:15:30+01:00"})"
            "\n",
            true, {2}},
        DamageCase {"no_valid_time",
            R"({"time":"yesterday","job":"save"})"
            "\n",
            true, {2}},
        DamageCase {"blank_and_crlf_lines_are_no_damage", "\n\r\n", true, {}},
        DamageCase {"two_damaged_lines", "x\ny\n", true, {2, 3}}),
    [](const auto &info) { return std::string(info.param.name); });

class JournalFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The journal sits two folders below the temporary folder, and those folders do not exist yet,
    // so the first append has to create them.
    Journal journal {dir.filePath(QStringLiteral("data/kalvenor-config/journal.jsonl"))};
};

TEST_F(JournalFileTest, MissingJournalHasNoEntriesAndNoWarnings)
{
    // A journal file that does not exist reads as empty and is not treated as an error.
    const JournalContents read = journal.read();
    EXPECT_TRUE(read.entries.isEmpty());
    EXPECT_TRUE(read.warnings.isEmpty());
}

TEST_F(JournalFileTest, AppendCreatesTheFolderAndAddsOneLineEach)
{
    // append returns an empty string on success and a message otherwise.
    ASSERT_EQ(journal.append(entry(QStringLiteral("K-1"), QStringLiteral("save"))), QString());
    ASSERT_EQ(journal.append(entry(QStringLiteral("K-2"), QStringLiteral("load"))), QString());
    EXPECT_EQ(fileContents(journal.path()).count('\n'), 2);
    const JournalContents read = journal.read();
    EXPECT_EQ(jobsOf(read.entries), (QStringList {"K-1 save", "K-2 load"}));
    EXPECT_TRUE(read.warnings.isEmpty());
}

TEST_F(JournalFileTest, LineCutShortByACrashCostsOnlyThatLine)
{
    ASSERT_EQ(journal.append(entry(QStringLiteral("K-1"), QStringLiteral("save"))), QString());
    ASSERT_EQ(journal.append(entry(QStringLiteral("K-1"), QStringLiteral("load"))), QString());
    const QByteArray whole = fileContents(journal.path());
    writeFile(journal.path(), whole.left(whole.size() - 20));

    ASSERT_EQ(journal.append(entry(QStringLiteral("K-1"), QStringLiteral("profile"))), QString());
    const JournalContents read = journal.read();
    EXPECT_EQ(jobsOf(read.entries), (QStringList {"K-1 save", "K-1 profile"}));
    ASSERT_EQ(read.warnings.size(), 1);
    EXPECT_TRUE(read.warnings[0].startsWith(QStringLiteral("line 2 ")));
}

TEST_F(JournalFileTest, FolderThatCannotBeCreatedIsReportedNotThrown)
{
    // A plain file stands where the journal's folder should be, so creating the folder fails, and
    // append must return a message rather than throw.
    writeFile(dir.filePath(QStringLiteral("blocker")), "a file, not a folder");
    const Journal blocked(dir.filePath(QStringLiteral("blocker/journal.jsonl")));
    EXPECT_FALSE(blocked.append(entry(QStringLiteral("K-1"), QStringLiteral("save"))).isEmpty());
}

// Lines far longer than a stream's buffer: a writer that sent one in several
// pieces would let another writer's line in between.
TEST_F(JournalFileTest, ConcurrentAppendsNeverInterleave)
{
    // 4 writers times 25 entries gives the 100 entries checked at the end.
    constexpr int kWriters = 4;
    constexpr int kEntriesEach = 25;
    std::vector<std::thread> writers;
    std::vector<QString> errors(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        // Each thread has its own Journal on the same path and writes only to its own slot in
        // errors, so the threads share only the file.
        writers.emplace_back([w, &errors, path = journal.path()] {
            const Journal own(path);
            // A writer stops at its first error, which the checks below then report.
            for (int i = 0; i < kEntriesEach && errors[w].isEmpty(); ++i) {
                JournalEntry e = entry(QStringLiteral("K-%1").arg(w), QString::number(i));
                // 100000 copies of a letter chosen by the writer ('a' for writer 0, 'b' for 1, and
                // so on). A line mixed from two writers would fail to parse or would carry a wrong
                // message.
                e.message = QString(100000, QChar(u'a' + w));
                errors[w] = own.append(e);
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    for (const QString &error : errors)
        EXPECT_EQ(error, QString());

    const JournalContents read = journal.read();
    EXPECT_TRUE(read.warnings.isEmpty()) << read.warnings.value(0).toStdString();
    ASSERT_EQ(read.entries.size(), kWriters * kEntriesEach);
    // The job number each writer's next entry must have. Writers may take turns line by line, but
    // one writer's entries must stay in the order it wrote them.
    std::vector<int> next(kWriters, 0);
    for (const JournalEntry &e : read.entries) {
        // Serials are "K-" followed by the writer's number, so mid(2) gives that number back.
        const int w = e.serial.mid(2).toInt();
        EXPECT_EQ(e.job.toInt(), next[w]++) << "entries of one writer out of order";
        EXPECT_EQ(e.message, QString(100000, QChar(u'a' + w)));
    }
}

struct DateCase
{
    const char *text;
    QDateTime expected; // invalid: refused
};

TEST(JournalDate, DaysAndTimesAreTakenAndAnythingElseRefused)
{
    // A bare day means the start of that day. A time with no zone is read as local time, and an
    // explicit offset is kept. A day-first date and month 13 are refused with an invalid
    // QDateTime.
    const DateCase cases[] = {
        {"2026-12-13", QDate(2026, 12, 13).startOfDay()},
        {"2026-12-13T08:30", QDateTime(QDate(2026, 12, 13), QTime(8, 30))},
        {"2026-12-13T08:30:00+01:00", QDateTime(QDate(2026, 12, 13), QTime(8, 30), Qt::OffsetFromUTC, 3600)},
        {"13.12.2026", {}},
        {"2026-13-01", {}},
        {"yesterday", {}},
    };
    for (const DateCase &c : cases)
        EXPECT_EQ(parseJournalDate(QLatin1String(c.text)), c.expected) << c.text;
}

TEST(JournalSelection, SerialAndDatePickEntriesAndTheUnitComesFirst)
{
    // Two entries per serial, the second pair one day after the first, each K-2 entry a minute
    // after the K-1 entry of the same day.
    const QList<JournalEntry> entries {
        entry(QStringLiteral("K-1"), QStringLiteral("save"), kMorning),
        entry(QStringLiteral("K-2"), QStringLiteral("save"), kMorning.addSecs(60)),
        entry(QStringLiteral("K-1"), QStringLiteral("load"), kMorning.addDays(1)),
        entry(QStringLiteral("K-2"), QStringLiteral("firmware"), kMorning.addDays(1).addSecs(60)),
    };
    // Serials match without regard to case, and an empty date means no date filter.
    EXPECT_EQ(jobsOf(selectEntries(entries, {QStringLiteral("k-1"), {}})), (QStringList {"K-1 save", "K-1 load"}));
    EXPECT_EQ(jobsOf(selectEntries(entries, {QStringLiteral("K-3"), {}})), QStringList());
    // The date picks entries of the same calendar day, whatever their time.
    EXPECT_EQ(jobsOf(selectEntries(entries, {{}, kMorning.addDays(1)})), (QStringList {"K-1 load", "K-2 firmware"}));
    EXPECT_EQ(
        jobsOf(selectEntries(entries, {QStringLiteral("K-2"), kMorning.addDays(1)})), QStringList {"K-2 firmware"});

    // The named unit's entries come first, newest first, then the rest, also newest first. With no
    // serial, the whole list is simply newest first: the second day's entries with K-2 at +60 s
    // ahead of K-1, then the first day's.
    EXPECT_EQ(jobsOf(historyFirst(entries, QStringLiteral("K-1"))),
        (QStringList {"K-1 load", "K-1 save", "K-2 firmware", "K-2 save"}));
    EXPECT_EQ(
        jobsOf(historyFirst(entries, QString())), (QStringList {"K-2 firmware", "K-1 load", "K-2 save", "K-1 save"}));
}

TEST(JournalCsv, FieldsWithSeparatorsQuotesOrLineBreaksAreQuoted)
{
    JournalEntry e = entry(QStringLiteral("K-1"), QStringLiteral("firmware"));
    e.firmwareAfter = QStringLiteral("3.20");
    e.files << JournalFile {QStringLiteral("/u/a,b.bin"), QStringLiteral("00ff")};
    e.registers = {33, 35};
    e.message = QStringLiteral("said \"no\"\nthen yes");
    // The expected CSV uses CRLF row ends, a time without milliseconds, the firmware as "before ->
    // after", files as "path (sha256 hash)" and registers in decimal separated by spaces. Fields
    // holding a comma, quote or line break are quoted, with inner quotes doubled and the bare '\n'
    // kept inside.
    const QByteArray csv = journalCsv({e});
    EXPECT_EQ(csv,
        "Time,Program,Port,Serial,Product,Firmware,Job,Outcome,Files,Backups,Registers,Message\r\n"
        "2026-12-13T09:15:30+01:00,kalvenor-cli,/dev/ttyUSB0,K-1,KALVENOR 700,3.12 -> 3.20,firmware,ok,"
        "\"/u/a,b.bin (sha256 00ff)\",,33 35,\"said \"\"no\"\"\nthen yes\"\r\n");
}
