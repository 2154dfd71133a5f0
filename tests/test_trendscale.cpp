/*
 * Checks the trendscale helpers that lay out and export the trend chart. roundAxis widens a value
 * range to round tick steps with at most six intervals, and decimals picks label precision from
 * the step. fittingWindow picks the time span the chart shows, the series tables give each series
 * a colour and a unit, and csv writes a TrendBuffer out as rows of times.
 */
#include "device/trendbuffer.h"
#include "device/trendscale.h"
#include "support/casename.h"

#include <QSet>
#include <gtest/gtest.h>

using trendscale::Axis;

// One parameterised case: the data range handed to roundAxis and the axis it must return.
struct AxisCase
{
    const char *name;
    double low;
    double high;
    Axis expected;
};

class RoundAxisTest : public ::testing::TestWithParam<AxisCase>
{
};

// Ticks fall on round numbers and the axis holds every value.
TEST_P(RoundAxisTest, TicksAtARoundStepAroundTheValues)
{
    const AxisCase &c = GetParam();
    const Axis axis = trendscale::roundAxis(c.low, c.high);
    EXPECT_DOUBLE_EQ(axis.low, c.expected.low);
    EXPECT_DOUBLE_EQ(axis.high, c.expected.high);
    EXPECT_DOUBLE_EQ(axis.step, c.expected.step);
    // For example, 20..35 in steps of 5 has 3 intervals, and 0..5000 in steps of 1000 has 5.
    EXPECT_LE(axis.intervals(), 6);
}

// In "one value" the range has zero height, yet it still gets the axis 20.5..22.5 in steps of 0.5.
INSTANTIATE_TEST_SUITE_P(TrendScale, RoundAxisTest,
    ::testing::Values(AxisCase {"room temperatures", 20.4, 33.8, {20, 35, 5}},
        AxisCase {"a tenth of a degree", 21.42, 21.81, {21.4, 21.9, 0.1}},
        AxisCase {"one value", 21.5, 21.5, {20.5, 22.5, 0.5}},
        AxisCase {"resistances", 4700, 10000, {4000, 10000, 1000}},
        AxisCase {"counts from zero", 0, 4095, {0, 5000, 1000}}, AxisCase {"below zero", -3.2, 7.9, {-4, 8, 2}}),
    ByCaseName());

TEST(TrendScale, DecimalsShowTheStep)
{
    // The decimals follow the step: steps of 5 give 0, steps of 0.1 or 0.5 give 1, and steps of
    // 0.05 give 2.
    EXPECT_EQ(trendscale::decimals({20, 35, 5}), 0);
    EXPECT_EQ(trendscale::decimals({21.4, 21.9, 0.1}), 1);
    EXPECT_EQ(trendscale::decimals({20, 23, 0.5}), 1);
    EXPECT_EQ(trendscale::decimals({0.1, 0.25, 0.05}), 2);
}

TEST(TrendScale, TheWindowFitsTheDataFromOneMinuteToAnHour)
{
    constexpr int64_t kMinute = 60 * 1000;
    // Each span picks the smallest of 1, 10 or 60 minutes that holds it; anything longer than an
    // hour still gets an hour.
    EXPECT_EQ(trendscale::fittingWindow(0), kMinute);
    EXPECT_EQ(trendscale::fittingWindow(30 * 1000), kMinute);
    EXPECT_EQ(trendscale::fittingWindow(kMinute + 1), 10 * kMinute);
    EXPECT_EQ(trendscale::fittingWindow(10 * kMinute + 1), 60 * kMinute);
    EXPECT_EQ(trendscale::fittingWindow(5 * 60 * kMinute), 60 * kMinute);
}

TEST(TrendScale, EverySeriesHasItsOwnColourAndTheAxisOfItsUnit)
{
    QSet<QString> colours;
    // Colours are compared upper-cased, so the same colour written in different case counts as a
    // duplicate.
    for (const char *colour : trendscale::kSeriesColours)
        colours.insert(QString::fromLatin1(colour).toUpper());
    EXPECT_EQ(colours.size(), trendscale::kSeriesCount);
    using trendscale::Unit;
    // AmbientT, ChipcapT, NTC_Comp, RI1, RI2, ChipcapH, NTC_RAW, HUM_RAW, A2D
    EXPECT_EQ(trendscale::kSeriesUnits,
        (std::array {Unit::Celsius, Unit::Celsius, Unit::Celsius, Unit::Raw, Unit::Raw, Unit::Humidity, Unit::Raw,
            Unit::Humidity, Unit::Raw}));
}

// Sensor values share a pass's time; the converter count has times of its
// own: one row per time, empty cells where a series has no value then.
TEST(TrendScale, CsvHasOneRowPerTimeFromTheWindowOn)
{
    TrendBuffer t({"AmbientT", "ChipcapH", "A2D"});
    // Time 500 lies before the 1000 the first export starts from, so only the second export,
    // starting at 0, includes it.
    t.add(2, 500, 1); // before the window asked for
    t.add(0, 1000, 21.5);
    t.add(1, 1000, 45.25);
    t.add(2, 1500, 2048);
    t.add(0, 2000, 21.625);
    t.add(1, 2000, 45);
    // Formats each row's time as seconds with one decimal, so 1500 becomes 1.5.
    const auto seconds = [](int64_t ms) { return QString::number(ms / 1000.0, 'f', 1); };
    // The times 1000, 1500 and 2000 each get one row. A2D has a value only at 1500, and the two
    // sensors only at 1000 and 2000.
    EXPECT_EQ(trendscale::csv(t, {0, 1, 2}, 1000, seconds),
        QByteArray("time,AmbientT,ChipcapH,A2D\n"
                   "1.0,21.5,45.25,\n"
                   "1.5,,,2048\n"
                   "2.0,21.625,45,\n"));
    EXPECT_EQ(trendscale::csv(t, {2}, 0, seconds), QByteArray("time,A2D\n0.5,1\n1.5,2048\n"));
}
