/*
 * Tests the calibration page. It checks the mapping between filter indexes and seconds, the page's
 * read sequence against canned replies, and how the view shows the results by locale, by output
 * count and for the screen rate. It also checks the commands built from edited fields, the screen
 * rate and the calibrate command. The fixture tests answer from a reply table that each test may
 * change before running the controller. The simulator tests give the controller a clock made of
 * wall time plus jumps the test adds, so that a measurement can finish.
 */
#include "app/stringtable.h"
#include "device/calibration.h"
#include "device/diagformat.h"
#include "device/navigation.h"
#include "link/devicelink.h"
#include "sim/simulatedport.h"
#include "support/cannedreplies.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/linkfixture.h"
#include "support/pagefixture.h"
#include "support/qtprint.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace calibration;

namespace {

// A controller with AO1 and AO2 (register 01 = 1000C000), intercepts and
// gains 0.012/1.002, -0.008/0.998, 0/1, 0/1, trims C -0.5, humidity 2,
// CO2 25, B 1, A 0; filters CO2 60 s, temperature 30 s, humidity 45 s (not
// in the list), lux 10 s; outside 20 s, floor 240 s, network none, byte 3
// of register 20 = hex 77; screen rate "Slow".
QHash<QByteArray, QByteArray> calibrationReplies()
{
    // Maps each command to the reply the scripted controller gives. The comment above states the
    // values these replies stand for.
    return {
        {":S#", "!S00000000#"},
        {":R01#", "!R0100C00010#"},
        {":R10#", "!R10A69B443C#"},
        {":R11#", "!R118941803F#"},
        {":R12#", "!R126F1203BC#"},
        {":R13#", "!R13EE7C7F3F#"},
        {":R14#", "!R1400000000#"},
        {":R15#", "!R150000803F#"},
        {":R16#", "!R1600000000#"},
        {":R17#", "!R170000803F#"},
        {":R1A#", "!R1A000000BF#"},
        {":R1B#", "!R1B00000040#"},
        {":R1C#", "!R1C0000C841#"},
        {":R1D#", "!R1D0000803F#"},
        {":R1E#", "!R1E00000000#"},
        {":R1F#", "!R1F3C1E2D0A#"},
        {":R20#", "!R2014F00077#"},
        {":D0A#", "!D0A02000000#"},
    };
}

} // namespace

TEST(CalibrationFilters, IndexAndSecondsMapOneToOne)
{
    // Indexes 0..6 map one-to-one onto these seconds. Any other seconds value, or any index
    // outside 0..6, maps to 0.
    const int16_t seconds[] = {0, 10, 20, 30, 60, 120, 240};
    for (int16_t i = 0; i < 7; ++i) {
        EXPECT_EQ(FilterSecondsToIndex(seconds[i]), i);
        EXPECT_EQ(FilterIndexToSeconds(i), seconds[i]);
    }
    for (int16_t odd : {45, 5, 255, -10, 1000})
        EXPECT_EQ(FilterSecondsToIndex(odd), 0) << odd;
    for (int16_t odd : {-1, 7, 100})
        EXPECT_EQ(FilterIndexToSeconds(odd), 0) << odd;
    EXPECT_EQ(filterCaptions(), QStringList({"None", "10s", "20s", "30s", "60s", "120s", "240s"}));
}

class CalibrationTest : public PageFixture<CalibrationPage>
{
protected:
    void SetUp() override
    {
        // Stops if the base fixture failed, before the replies are installed.
        ASSERT_NO_FATAL_FAILURE(PageFixture::SetUp());
        controller.replies = calibrationReplies();
    }
    void readPage()
    {
        // Selecting tab 4 starts the page read; run lets the controller answer until the sequence
        // stops.
        nav.NavTab1_Click(4);
        controller.run(link, *fake);
    }
};

TEST_F(CalibrationTest, ReadQueuesEighteenCommandsAndShowsThePage)
{
    readPage();
    EXPECT_EQ(sent(),
        QStringList({":S#", ":R01#", ":R10#", ":R11#", ":R12#", ":R13#", ":R14#", ":R15#", ":R16#", ":R17#", ":R1A#",
            ":R1B#", ":R1C#", ":R1D#", ":R1E#", ":R1F#", ":R20#", ":D0A#"}));
    // Each of the 18 commands is in the queue.
    EXPECT_EQ(link.QueueCount, 18);

    const CalibrationView &v = page.view();
    // Each line is a name, a tab, and then the value formatted in the page's locale.
    EXPECT_EQ(v.Listcal,
        QStringList({"AO1_interceptY\t0.012", "AO1_gain\t1.002", "AO2_interceptY\t-0.008", "AO2_gain\t0.998",
            "AO3_interceptY\t0", "AO3_gain\t1", "AO4_interceptY\t0", "AO4_gain\t1"}));
    // Register 01 reports outputs AO1 and AO2, so calibrating is allowed.
    EXPECT_TRUE(v.calibrateEnabled);
    EXPECT_EQ(v.fields.TextSensorTrim, (std::array<QString, 5> {"-0.5", "2", "25", "1", "0"}));
    // Rows Temperature, Humidity, CO2, Lux, Outside, Floor, Network.
    EXPECT_EQ(v.fields.Combofilter, (std::array<int, 7> {3, 0, 4, 1, 2, 6, 0})) << "45 s shows None";
    EXPECT_EQ(v.ComboScreenRate, 2);
}

TEST_F(CalibrationTest, GermanLocaleShowsCommas)
{
    // With the German locale the decimal separator is a comma.
    page.setLocale(QLocale(QLocale::German, QLocale::Germany));
    readPage();
    EXPECT_EQ(page.view().Listcal.at(0), QStringLiteral("AO1_interceptY\t0,012"));
    EXPECT_EQ(page.view().fields.TextSensorTrim[0], QStringLiteral("-0,5"));
}

TEST_F(CalibrationTest, NoOutputsDisablesCalibrateAndUnknownRateKeepsTheList)
{
    // This register 01 reports no outputs, and 07 in D 0A is not a rate in 0..2.
    controller.replies[":R01#"] = "!R0106000010#";
    controller.replies[":D0A#"] = "!D0A07000000#";
    readPage();
    EXPECT_FALSE(page.view().calibrateEnabled);
    EXPECT_EQ(page.view().ComboScreenRate, -1);
}

// The whole D 0A value selects the rate; one with bits above 0..2 selects
// nothing and the list keeps its choice.
struct RateShownCase
{
    const char *name;
    const char *reply;
    int shown;
};

class RateShown : public CalibrationTest, public ::testing::WithParamInterface<RateShownCase>
{
};

// The screen rate shown comes from the D 0A reply.
TEST_P(RateShown, WholeValueIsRangeChecked)
{
    controller.replies[":D0A#"] = GetParam().reply;
    readPage();
    EXPECT_EQ(page.view().ComboScreenRate, GetParam().shown);
}

// A value with a bit set above the low byte selects nothing, even when the low byte alone would be
// a valid rate.
INSTANTIATE_TEST_SUITE_P(Calibration, RateShown,
    ::testing::Values(RateShownCase {"medium", "!D0A01000000#", 1}, RateShownCase {"slow", "!D0A02000000#", 2},
        RateShownCase {"medium in the low half only", "!D0A01000100#", -1},
        RateShownCase {"fast in the low half only", "!D0A00000100#", -1},
        RateShownCase {"minus one", "!D0AFFFFFFFF#", -1}),
    ByCaseName {});

// The page as read, written back: the 45 s humidity filter becomes 0 s,
// register 20 byte 3 stays 77.
TEST_F(CalibrationTest, WritingThePageAsReadSendsNineCommands)
{
    readPage();
    const qsizetype before = fake->written.size();
    // Seven register writes, then ":SF#", then ":SR#".
    page.WriteSensorSettings(page.view().fields);
    EXPECT_EQ(link.QueueCount, 9);
    // The controller confirms each write by echoing it; ":SR#" restarts it.
    controller.replies.clear();
    for (const char *c : {":W1A000000BF#", ":W1B00000040#", ":W1C0000C841#", ":W1D0000803F#", ":W1E00000000#",
             ":W1F3C1E000A#", ":W2014F00077#"})
        controller.replies.insert(c, QByteArray("!") + QByteArray(c).mid(1));
    controller.replies.insert(":SF#", "!SF#");
    controller.run(link, *fake);
    EXPECT_EQ(sent().mid(before),
        QStringList({":W1A000000BF#", ":W1B00000040#", ":W1C0000C841#", ":W1D0000803F#", ":W1E00000000#",
            ":W1F3C1E000A#", ":W2014F00077#", ":SF#", ":SR#"}));
}

struct TrimCase
{
    const char *name;
    const char *text;
    bool german;
    const char *command; // the write of register 1A
};

class TrimText : public CalibrationTest, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P(TrimText, ReadInTheLocaleOrWithAPoint)
{
    readPage();
    // Saves the default locale and restores it before the checks, so a failing case cannot leave
    // German set for the tests that follow.
    const QLocale before;
    if (GetParam().german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CalibrationFields fields = page.view().fields;
    fields.TextSensorTrim[0] = QString::fromUtf8(GetParam().text);
    // Builds the commands from the tables and fields without sending anything.
    const QStringList commands = sensorSettingsCommands(link.tables, fields);
    QLocale::setDefault(before);
    EXPECT_EQ(commands.first(), QLatin1String(GetParam().command));
}

// Text that is empty, unparsable, uses an English group separator or is beyond the
// single-precision range keeps the value read, which is the same bytes as the R1A reply. In
// German, "1.500" is read as 1.5, not as a thousand.
INSTANTIATE_TEST_SUITE_P(Calibration, TrimText,
    ::testing::Values(TrimCase {"point", "1.5", false, ":W1A0000C03F#"},
        TrimCase {"German comma", "1,5", true, ":W1A0000C03F#"},
        TrimCase {"point in German", "1.5", true, ":W1A0000C03F#"},
        TrimCase {"German group separator is not a thousand", "1.500", true, ":W1A0000C03F#"},
        TrimCase {"English group separator refused", "1,500", false, ":W1A000000BF#"},
        TrimCase {"not a number keeps the value read", "warm", false, ":W1A000000BF#"},
        TrimCase {"empty keeps the value read", "", false, ":W1A000000BF#"},
        TrimCase {"negative", "-2.25", false, ":W1A000010C0#"},
        TrimCase {"beyond the single range keeps the value read", "1e39", false, ":W1A000000BF#"},
        TrimCase {"negative beyond the single range keeps the value read", "-1e39", false, ":W1A000000BF#"},
        TrimCase {"largest single is written", "3.4e38", false, ":W1A9EC97F7F#"}),
    ByCaseName {});

struct RateCase
{
    const char *name;
    int index;
    const char *command;
};

class ScreenRate : public CalibrationTest, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(ScreenRate, SendsTheRateThenRestarts)
{
    // Queues the rate write and a restart.
    page.WriteScreenRate(GetParam().index);
    EXPECT_EQ(link.QueueCount, 2);
    const QByteArray rate = QByteArray(GetParam().command);
    // Only the rate write is answered; the ":SR#" that follows restarts the controller.
    controller.replies = {{rate, "!" + rate.mid(1)}}; // the controller confirms the rate
    controller.run(link, *fake);
    EXPECT_EQ(sent(), QStringList({QString::fromLatin1(GetParam().command), ":SR#"}));
}

// -1 (nothing selected) and 3 (out of range) both send rate 00.
INSTANTIATE_TEST_SUITE_P(Calibration, ScreenRate,
    ::testing::Values(RateCase {"Fast", 0, ":D0A00000000#"}, RateCase {"Medium", 1, ":D0A01000000#"},
        RateCase {"Slow", 2, ":D0A02000000#"}, RateCase {"nothing selected", -1, ":D0A00000000#"},
        RateCase {"out of range", 3, ":D0A00000000#"}),
    ByCaseName {});

TEST_F(CalibrationTest, CalibrateSendsOnlyForElementZero)
{
    // Element 1 sends nothing; only element 0 sends ":SC#".
    page.CommandCalibrate_Click(1);
    EXPECT_TRUE(fake->written.isEmpty());
    page.CommandCalibrate_Click(0);
    EXPECT_EQ(sent(), QStringList({":SC#"}));
}

TEST_F(CalibrationTest, WriteEndingWhileShownRefreshesFromTheEchoes)
{
    readPage();
    CalibrationFields fields = page.view().fields;
    fields.TextSensorTrim[1] = QStringLiteral("3.5");
    page.WriteSensorSettings(fields);
    // The controller stores a slightly different value than asked.
    controller.replies = {{":W1B00006040#", "!W1B00007040#"}};
    for (const char *c :
        {":W1A000000BF#", ":W1C0000C841#", ":W1D0000803F#", ":W1E00000000#", ":W1F3C1E000A#", ":W2014F00077#"})
        controller.replies.insert(c, QByteArray("!") + QByteArray(c).mid(1));
    controller.replies.insert(":SF#", "!SF#");
    controller.replies.insert(":SR#", "!SR#");
    controller.run(link, *fake);
    EXPECT_EQ(link.QueuePos, -1);
    // The page shows the value from the echo, not the one typed.
    EXPECT_EQ(page.view().fields.TextSensorTrim[1], QStringLiteral("3.75"));
}

// --- against the simulated controller ------------------------------------------------

TEST(CalibrationOnSimulator, CalibrateThenReadShowsNewResults)
{
    // The controller's clock runs with the wall clock, plus the jumps the
    // test makes to let its measuring finish.
    SimTime now {0};
    QElapsedTimer elapsed;
    elapsed.start();
    DeviceLink link;
    // The simulated clock is now plus the elapsed wall time. Adding to now jumps the controller
    // past its measuring time.
    auto port = std::make_unique<SimulatedPort>(SimOptions {},
        [&] { return now + std::chrono::duration_cast<SimTime>(std::chrono::nanoseconds(elapsed.nsecsElapsed())); });
    link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
    ASSERT_TRUE(link.openPort().ok());
    Navigation nav {link, stringtable::BuiltInText};
    CalibrationPage page {link, nav};
    // installHooks is called before the page is first used.
    page.installHooks();
    // Forwards the end of each page read to the navigation.
    QObject::connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
    link.startTimer();

    nav.NavTab1_Click(4);
    // Waits until the link has no sequence running.
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    const QString before = page.view().Listcal.at(0);
    EXPECT_EQ(before, QStringLiteral("AO1_interceptY\t0.012"));

    // Calibrates, waits 2 s on the simulated clock, then reads.
    page.CommandCalibrate_Click(0); // first run: the factory values
    now += std::chrono::seconds(2);
    page.CommandReadCal_Click();
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    // A second calibrate is read at once, before the controller finishes measuring.
    page.CommandCalibrate_Click(0);
    page.CommandReadCal_Click();
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    EXPECT_EQ(page.view().Listcal.at(0), before) << "still measuring";
    // Only after another 2 s does the new result appear.
    now += std::chrono::seconds(2);
    page.CommandReadCal_Click();
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    EXPECT_EQ(page.view().Listcal.at(0), QStringLiteral("AO1_interceptY\t0.013"));
}

// After "Calibrate AOs" the page reads registers 10..17 again once the
// controller has measured, and reports them beside the values from before.
TEST(CalibrationOnSimulator, CalibrateReportsTheOutputsBeforeAndAfter)
{
    SimTime now {0};
    QElapsedTimer elapsed;
    elapsed.start();
    DeviceLink link;
    auto port = std::make_unique<SimulatedPort>(SimOptions {},
        [&] { return now + std::chrono::duration_cast<SimTime>(std::chrono::nanoseconds(elapsed.nsecsElapsed())); });
    link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
    ASSERT_TRUE(link.openPort().ok());
    Navigation nav {link, stringtable::BuiltInText};
    CalibrationPage page {link, nav};
    page.installHooks();
    page.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // A short wait, so that the page rereads registers 10..17 soon after calibrating.
    page.setCalibrationWait(std::chrono::milliseconds(50));
    QObject::connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
    QList<QStringList> reports;
    QList<bool> complete;
    // Collects each report's lines and whether the reread completed.
    QObject::connect(&page, &CalibrationPage::outputCalibrationRead, [&](const QStringList &lines, bool whole) {
        reports << lines;
        complete << whole;
    });
    link.startTimer();
    nav.NavTab1_Click(4);
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));

    for (int run = 1; run <= 2; ++run) {
        page.CommandCalibrate_Click(0);
        now += std::chrono::seconds(2); // the controller has measured
        // Each run must add exactly one report.
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == run; })) << "run " << run;
    }
    ASSERT_EQ(reports[1].size(), 8);
    // The first run finds the factory values unchanged; the second changes AO1's intercept.
    EXPECT_EQ(reports[0].at(0), QStringLiteral("AO1_interceptY\t0.012 -> 0.012"))
        << "the first run finds the factory's";
    EXPECT_EQ(reports[1].at(0), QStringLiteral("AO1_interceptY\t0.012 -> 0.013"));
    EXPECT_TRUE(reports[1].at(1).startsWith(QLatin1String("AO1_gain\t"))) << reports[1].at(1).toStdString();
    EXPECT_EQ(complete, (QList<bool> {true, true}));
    EXPECT_EQ(page.view().Listcal.at(0), QStringLiteral("AO1_interceptY\t0.013")) << "the page shows it too";
}
