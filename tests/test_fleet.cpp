// The pieces of a run on many controllers that need no controller: jobs that
// wait side by side in one event loop, file names filled in per unit, and
// the report.

#include "app/fiber.h"
#include "app/waitloop.h"
#include "fleet/fleetreport.h"
#include "fleet/fleetrun.h"
#include "fleet/placeholders.h"
#include "tests/support/casename.h"
#include "tests/support/qtprint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs a WaitLoop until a one-shot timer quits it. Inside a job this wait lets other jobs go on,
// and outside one it is a plain event loop, as tested further down.
void waitMs(int ms)
{
    WaitLoop loop;
    QTimer::singleShot(ms, &loop, &WaitLoop::quit);
    loop.exec();
}

// Port "a" waits twice for a short while, port "b" once for longer. When the
// waits are nested event loops, a's first wait can only end after b's, and
// a finishes last; side by side, a is done before b.
TEST(FleetRun, JobsWaitSideBySideAndEachGoesOnAsSoonAsItsWaitEnds)
{
    QStringList events;
    FleetRun run;
    // Port "a" waits 20 ms twice, 40 ms in all, and port "b" waits 300 ms once. Side by side, a's
    // two events land before b's.
    run.start({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("test"), [&](FleetUnit &unit) {
        if (unit.port == QLatin1String("a")) {
            waitMs(20);
            events << QStringLiteral("a1");
            waitMs(20);
            events << QStringLiteral("a2");
            return 0;
        }
        waitMs(300);
        events << QStringLiteral("b");
        return 0;
    });
    // start returns while the jobs are still waiting, so the run reports itself running until
    // waitForEnd.
    EXPECT_TRUE(run.running());
    run.waitForEnd();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(events, (QStringList {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b")}));
    // units() follows the order of the ports given to start. Each unit's seconds measure its own
    // job, so b's reaches at least 0.3.
    EXPECT_LT(run.units()[0].seconds, run.units()[1].seconds);
    EXPECT_GE(run.units()[1].seconds, 0.3);
}

TEST(FleetRun, ExitCodeIsZeroOnlyWhenEveryPortSucceededElseTheLargest)
{
    struct Case
    {
        QList<int> codes;
        int expected;
    };
    // Any non-zero code makes the result the largest one: {4, 0, 2} gives 4 and {130, 3, 6} gives
    // 130.
    const Case cases[] = {{{0, 0, 0}, 0}, {{0, 3, 0}, 3}, {{4, 0, 2}, 4}, {{130, 3, 6}, 130}};
    for (const Case &c : cases) {
        FleetRun run;
        QStringList ports;
        // Ports are named by their index so each job can look up its own code from its port.
        for (qsizetype i = 0; i < c.codes.size(); ++i)
            ports << QString::number(i);
        int started = 0;
        run.start(ports, QStringLiteral("test"), [&](FleetUnit &unit) {
            ++started;
            // Every job is in its own fiber, and the unit it is given is the
            // one the run finds for that fiber.
            EXPECT_EQ(run.currentUnit(), &unit);
            waitMs(1);
            return c.codes[unit.port.toInt()];
        });
        run.waitForEnd();
        // Every port's job runs exactly once.
        EXPECT_EQ(started, c.codes.size());
        EXPECT_EQ(run.exitCode(), c.expected);
        for (qsizetype i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(run.units()[std::size_t(i)].exitCode, c.codes[i]);
    }
    // A run with no jobs has no current unit.
    EXPECT_EQ(FleetRun().currentUnit(), nullptr);
}

TEST(FleetRun, WaitLoopOutsideAFiberIsAnEventLoop)
{
    // No fiber is current here, yet the nested loop still delivers the timer that fires at 5 ms.
    EXPECT_EQ(Fiber::current(), nullptr);
    bool fired = false;
    QTimer::singleShot(5, [&] { fired = true; });
    waitMs(30);
    EXPECT_TRUE(fired);
}

// ---------------------------------------------------------------------------
// File names per unit

struct ExpandCase
{
    const char *name;
    QString pattern;
    QString serial;
    QString product;
    QString port;
    // An empty expected value means expand refuses the pattern.
    QString expected; // empty: refused
};

class Placeholders : public ::testing::TestWithParam<ExpandCase>
{
};

TEST_P(Placeholders, FillsInOneSafeFileNamePartPerValue)
{
    FleetUnit unit;
    unit.serial = GetParam().serial;
    unit.product = GetParam().product;
    unit.port = GetParam().port;
    // Each value becomes one safe file name part. A "/" or a control character becomes "_", and
    // ".." becomes "_". A port keeps only its last part, so /dev/ttyUSB3 gives ttyUSB3. Spaces
    // stay. An empty serial refuses the pattern with an error.
    const placeholders::Expansion expansion = placeholders::expand(GetParam().pattern, unit);
    EXPECT_EQ(expansion.path, GetParam().expected);
    EXPECT_EQ(expansion.ok(), !GetParam().expected.isEmpty()) << expansion.error.toStdString();
}

const ExpandCase kExpandCases[] = {
    {"Serial", "units/u-{serial}.cfg", "A-291", "KALVENOR 500", "ttyUSB0", "units/u-A-291.cfg"},
    {"AllThree", "{product}/{serial}-{port}.cfg", "B-7", "KALVENOR 700", "/dev/ttyUSB3",
        "KALVENOR 700/B-7-ttyUSB3.cfg"},
    {"NoPlaceholder", "same.cfg", "A-1", "", "ttyUSB0", "same.cfg"},
    {"SerialWithASlash", "u-{serial}.cfg", "/-12", "", "ttyUSB0", "u-_-12.cfg"},
    {"SerialOfDotsOnly", "units/{serial}/x.cfg", "..", "", "ttyUSB0", "units/_/x.cfg"},
    {"ControlCharacter", "{serial}.cfg", QStringLiteral("A\n-1"), "", "ttyUSB0", "A_-1.cfg"},
    {"NoSerialNumber", "u-{serial}.cfg", "", "KALVENOR 500", "ttyUSB0", ""},
};

INSTANTIATE_TEST_SUITE_P(Fleet, Placeholders, ::testing::ValuesIn(kExpandCases), ByCaseName());

TEST(PlaceholderCheck, NamesTheUnknownOne)
{
    // Known names give no complaint, and so does an unclosed brace.
    EXPECT_TRUE(placeholders::check(QStringLiteral("{serial}-{port}-{product}.cfg")).isEmpty());
    EXPECT_TRUE(placeholders::check(QStringLiteral("{serial.cfg")).isEmpty());
    // Names are case-sensitive, so {Serial} is reported as unknown.
    EXPECT_TRUE(placeholders::check(QStringLiteral("u-{Serial}.cfg")).contains(QStringLiteral("{Serial}")));
    EXPECT_TRUE(placeholders::hasAny(QStringLiteral("a/{port}.cfg")));
    EXPECT_FALSE(placeholders::hasAny(QStringLiteral("a/port.cfg")));
}

// ---------------------------------------------------------------------------
// The report

std::vector<FleetUnit> twoUnits()
{
    // One unit succeeds with a firmware change and a file. The other fails with no serial and a
    // message holding a comma and quotes.
    FleetUnit ok;
    ok.port = QStringLiteral("ttyUSB0");
    ok.serial = QStringLiteral("A-291");
    ok.product = QStringLiteral("KALVENOR 500");
    ok.firmware = QStringLiteral("1.23");
    ok.firmwareAfter = QStringLiteral("1.30");
    ok.command = QStringLiteral("firmware");
    ok.exitCode = 0;
    ok.seconds = 61.25;
    ok.files = QStringList {QStringLiteral("fw.bin")};
    FleetUnit failed;
    failed.port = QStringLiteral("ttyUSB1");
    failed.command = QStringLiteral("firmware");
    failed.exitCode = 3;
    failed.seconds = 2.5;
    failed.messages = QStringList {
        QStringLiteral("the controller did not answer, \"at all\""), QStringLiteral("Firmware update failed.")};
    return {ok, failed};
}

TEST(FleetReport, CsvQuotesFieldsWithCommasAndQuotes)
{
    // Rows end in CRLF. Seconds print with one decimal, so 61.25 shows as 61.3. The messages are
    // joined by "; ", and the field is quoted with its inner quotes doubled.
    EXPECT_EQ(QString::fromUtf8(fleetreport::toCsv(twoUnits())),
        QStringLiteral("port,serial,product,firmware,firmware_after,command,exit,seconds,files,message\r\n"
                       "ttyUSB0,A-291,KALVENOR 500,1.23,1.30,firmware,0,61.3,fw.bin,\r\n"
                       "ttyUSB1,,,,,firmware,3,2.5,,\"the controller did not answer, \"\"at all\"\"; Firmware "
                       "update failed.\"\r\n"));
}

TEST(FleetReport, JsonHasOneObjectPerPortWithEveryKey)
{
    const QJsonArray array = QJsonDocument::fromJson(fleetreport::toJson(twoUnits())).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject first = array[0].toObject();
    // The keys come back in alphabetical order from QJsonObject.
    EXPECT_EQ(first.keys(),
        (QStringList {"command", "exit", "files", "firmware", "firmware_after", "message", "port", "product", "seconds",
            "serial"}));
    EXPECT_EQ(first.value("firmware_after").toString(), QStringLiteral("1.30"));
    EXPECT_EQ(first.value("files").toArray(), QJsonArray {"fw.bin"});
    // JSON keeps the seconds unrounded, unlike the CSV and the summary.
    EXPECT_DOUBLE_EQ(first.value("seconds").toDouble(), 61.25);
    const QJsonObject second = array[1].toObject();
    EXPECT_EQ(second.value("exit").toInt(), 3);
    EXPECT_EQ(second.value("message").toString(),
        QStringLiteral("the controller did not answer, \"at all\"; Firmware update failed."));
}

TEST(FleetReport, SummaryShowsTheFirstProblemAndTheFirmwareChange)
{
    // A header row and then one row per unit.
    const QStringList table = fleetreport::summaryTable(twoUnits());
    ASSERT_EQ(table.size(), 3);
    EXPECT_TRUE(table[0].startsWith(QStringLiteral("PORT     SERIAL  PRODUCT       FIRMWARE")));
    EXPECT_TRUE(table[1].contains(QStringLiteral("1.23 -> 1.30")));
    EXPECT_TRUE(table[1].endsWith(QStringLiteral("61.3")));
    EXPECT_TRUE(table[2].contains(QStringLiteral("the controller did not answer, \"at all\"")));
    // The failed unit's row shows only its first message.
    EXPECT_FALSE(table[2].contains(QStringLiteral("Firmware update failed.")));
}

TEST(FleetReport, MessageIsTheEndOfAFailureAndNothingOfASuccess)
{
    FleetUnit unit;
    unit.port = QStringLiteral("ttyUSB0");
    unit.messages = QStringList {QStringLiteral("Reading device"), QStringLiteral("bossac: Erase flash"),
        QStringLiteral("bossac exit code 1; its last lines:"), QStringLiteral("  SAM-BA operation failed"),
        QStringLiteral("Firmware update failed.")};
    unit.exitCode = 5;
    // For a failure, outcome() is the third message here, skipping the two lines before it.
    EXPECT_EQ(unit.outcome(), QStringLiteral("bossac exit code 1; its last lines:"));
    EXPECT_EQ(QJsonDocument::fromJson(fleetreport::toJson({unit})).array()[0].toObject().value("message").toString(),
        QStringLiteral("bossac exit code 1; its last lines:;   SAM-BA operation failed; Firmware update failed."));
    unit.exitCode = 0;
    // A zero exit code gives "ok" as the outcome and an empty report message.
    EXPECT_EQ(unit.outcome(), QStringLiteral("ok"));
    EXPECT_TRUE(QJsonDocument::fromJson(fleetreport::toJson({unit}))
                    .array()[0]
                    .toObject()
                    .value("message")
                    .toString()
                    .isEmpty());
}

TEST(FleetReport, OnlyJsonAndCsvNamesAreWritten)
{
    // The extension test ignores case, so .JSON passes.
    EXPECT_TRUE(fleetreport::checkPath(QStringLiteral("r.JSON")).isEmpty());
    EXPECT_TRUE(fleetreport::checkPath(QStringLiteral("r.csv")).isEmpty());
    // Any other extension is refused, and write returns its error text.
    EXPECT_FALSE(fleetreport::write(QStringLiteral("r.txt"), twoUnits()).isEmpty());
}

} // namespace
