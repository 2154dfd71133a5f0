/*
 * Exercises TrendBuffer, the per-series store behind the trend chart. Points go in through
 * add(series, ms, value) and come out in time order through points and segments, or thinned
 * through pointsToDraw and segmentsToDraw. The tests pin down its bounds: the ring capacity, and
 * the one-hour window measured from the newest time of any series. They also cover how NaN,
 * breakLines and long gaps split a series into separate lines, and the takeRedraw throttle that
 * pause and clear also feed.
 */
#include "device/trendbuffer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One minute in milliseconds, the unit every add time is given in.
constexpr int64_t kMinute = 60 * 1000;

} // namespace

TEST(TrendBuffer, KeepsPointsInOrderPerSeries)
{
    // Series are addressed by their index in this name list, so 0 is AmbientT and 1 is RI1.
    TrendBuffer t({"AmbientT", "RI1"});
    t.add(0, 1000, 21.5);
    t.add(1, 1000, 10000);
    t.add(0, 2000, 21.7);
    EXPECT_EQ(t.points(0), (QList<QPointF> {{1000, 21.5}, {2000, 21.7}}));
    EXPECT_EQ(t.points(1), (QList<QPointF> {{1000, 10000}}));
    EXPECT_EQ(t.name(1), QStringLiteral("RI1"));
}

TEST(TrendBuffer, RingDropsTheOldestBeyondItsCapacity)
{
    // A capacity of 4: ten adds at times 0..9 leave only the last four, 6..9.
    TrendBuffer t({"A"}, 4);
    for (int i = 0; i < 10; ++i)
        t.add(0, i, double(i));
    EXPECT_EQ(t.size(0), 4);
    EXPECT_EQ(t.points(0), (QList<QPointF> {{6, 6}, {7, 7}, {8, 8}, {9, 9}}));
}

TEST(TrendBuffer, PointsOlderThanTheLongestWindowAreDropped)
{
    constexpr int64_t kHour = 60 * kMinute;
    // The window is checked first, because every time below is derived from it being exactly one
    // hour.
    ASSERT_EQ(TrendBuffer::kWindowMs, kHour) << "the chart offers up to an hour";
    TrendBuffer t({"A", "B"});
    t.add(0, 0, 1);
    t.add(0, 30 * kMinute, 2);
    // The cutoff is now (hour + 1) − hour = 1 ms, so the point at 0 leaves series A even though A
    // itself got nothing new.
    t.add(1, kHour + 1, 3); // another series moves the time on
    EXPECT_EQ(t.points(0), (QList<QPointF> {{30.0 * kMinute, 2}})) << "the first point left the window";
    // The newest time is now hour + 31 min, so the cutoff is 31 min and the 30 min point goes too,
    // leaving only the new one.
    t.add(0, kHour + 31 * kMinute, 4);
    EXPECT_EQ(t.size(0), 1);
}

TEST(TrendBuffer, GapsAndUnknownSeriesStoreNothing)
{
    TrendBuffer t({"A"});
    // A NaN value is a gap: nothing is stored, though the next test shows it still breaks the
    // line.
    t.add(0, 10, std::nan(""));
    // Index 1 does not exist with one series, and neither does −1: both adds are ignored rather
    // than failing.
    t.add(1, 10, 1);
    t.add(-1, 10, 1);
    EXPECT_EQ(t.size(0), 0);
    // An unknown index reads back as an empty list.
    EXPECT_TRUE(t.points(3).isEmpty());
}

// A line joins only values measured one after the other.
TEST(TrendBuffer, LinesBreakWhereNoValueCame)
{
    // Each case fixes what happens between the second and third value, and how many lines the four
    // values must then form.
    const struct
    {
        const char *name;
        void (*between)(TrendBuffer &); // what happens between the second and the third value
        int64_t third; // when the third value comes
        int segments;
    } cases[] = {
        {"values in a row", [](TrendBuffer &) {}, 1000, 1},
        {"a value that did not answer", [](TrendBuffer &t) { t.add(0, 750, std::nan("")); }, 1000, 2},
        {"polls stopped and started", [](TrendBuffer &t) { t.breakLines(); }, 1000, 2},
        {"just within the gap", [](TrendBuffer &) {}, 500 + TrendBuffer::kGapMs, 1},
        {"longer than the gap", [](TrendBuffer &) {}, 501 + TrendBuffer::kGapMs, 2},
    };
    // Each case gets a fresh buffer: values at 0 and 500, the case's event, then values at third
    // and third + 500. A gap of exactly kGapMs after 500 still joins; one millisecond more breaks
    // the line.
    for (const auto &c : cases) {
        TrendBuffer t({"A"});
        t.add(0, 0, 1);
        t.add(0, 500, 2);
        c.between(t);
        t.add(0, c.third, 3);
        t.add(0, c.third + 500, 4);
        const QList<QList<QPointF>> segments = t.segments(0);
        ASSERT_EQ(segments.size(), c.segments) << c.name;
        // Breaks are bookkeeping only: all four values are still stored, so points() is
        // unaffected.
        EXPECT_EQ(t.points(0).size(), 4) << c.name << ": a break stores nothing";
        if (c.segments == 2) {
            EXPECT_EQ(segments[0], (QList<QPointF> {{0, 1}, {500, 2}})) << c.name;
            EXPECT_EQ(segments[1], (QList<QPointF> {{double(c.third), 3}, {double(c.third + 500), 4}})) << c.name;
        }
    }
}

TEST(TrendBuffer, DrawnSegmentsKeepTheirBreaksWithinTheLimitAndTheWindow)
{
    TrendBuffer t({"A"});
    // 2000 points 10 ms apart (times 0..19990), with the break placed before time 15000 and a
    // spike of 99 at 7000.
    for (int i = 0; i < 2000; ++i) {
        if (i == 1500)
            t.breakLines();
        t.add(0, i * 10, i == 700 ? 99.0 : 1.0);
    }
    // From time 0 with a limit of 100, thinning must shrink 2000 points yet keep both the break
    // and the spike.
    const QList<QList<QPointF>> drawn = t.segmentsToDraw(0, 0, 100);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_LE(drawn[0].size() + drawn[1].size(), 100);
    EXPECT_TRUE(drawn[0].contains(QPointF(7000, 99))) << "the spike";
    EXPECT_EQ(drawn[1].front().x(), 15000) << "the second line starts after the break";

    // From 19000 on there are exactly 100 points (19000..19990), equal to the limit, so none are
    // thinned.
    const QList<QList<QPointF>> lastSecond = t.segmentsToDraw(0, 19000, 100);
    ASSERT_EQ(lastSecond.size(), 1);
    EXPECT_EQ(lastSecond[0].size(), 100) << "the points from 19000 on";
    EXPECT_EQ(lastSecond[0].front().x(), 19000);
    EXPECT_EQ(t.earliestMs(), 0);
    t.clear();
    // After clear there is no earliest time, and the kAll sentinel is returned instead.
    EXPECT_EQ(t.earliestMs(), TrendBuffer::kAll);
}

// Many points per interval still give one redraw per interval.
TEST(TrendBuffer, RedrawAtMostOncePerInterval)
{
    TrendBuffer t({"A"});
    // With no point added there is nothing to draw, so no redraw is due.
    EXPECT_FALSE(t.takeRedraw(0)) << "nothing to show yet";
    int redraws = 0;
    // 200 adds 5 ms apart span one second; 4 redraws over it means at most one per 250 ms however
    // many points arrive.
    for (int64_t now = 0; now < 1000; now += 5) {
        t.add(0, now, 1);
        redraws += t.takeRedraw(now);
    }
    EXPECT_EQ(redraws, 4) << "1 s at 4 redraws a second";
    // The points added after the fourth redraw are still pending, so the next call reports them.
    EXPECT_TRUE(t.takeRedraw(1000)) << "the points that came after the last redraw";
    // takeRedraw consumes the pending flag: a second call with nothing new returns false.
    EXPECT_FALSE(t.takeRedraw(2000)) << "taken: nothing changed since";
}

TEST(TrendBuffer, PauseCollectsButDoesNotRedraw)
{
    TrendBuffer t({"A"});
    // While paused, adds are still stored but no redraw is asked for.
    t.setPaused(true);
    t.add(0, 0, 1);
    t.add(0, 500, 2);
    EXPECT_FALSE(t.takeRedraw(1000));
    EXPECT_EQ(t.size(0), 2);
    t.setPaused(false);
    // Unpausing releases the points collected during the pause.
    EXPECT_TRUE(t.takeRedraw(1000));
}

TEST(TrendBuffer, ClearEmptiesEverySeriesAndAsksForARedraw)
{
    TrendBuffer t({"A", "B"});
    t.add(0, 0, 1);
    t.add(1, 0, 1);
    EXPECT_TRUE(t.takeRedraw(0));
    // Clearing asks for a redraw on its own, with no new point added, so the chart empties.
    t.clear();
    EXPECT_EQ(t.size(0) + t.size(1), 0);
    EXPECT_TRUE(t.takeRedraw(1000));
}

// A long poll at a high rate: memory stays at the ring's capacity.
TEST(TrendBuffer, MemoryIsBoundedByTheCapacity)
{
    TrendBuffer t({"A"}, 100);
    // 100000 adds into a capacity of 100 leave times 99900..99999, so memory never grows past the
    // ring.
    for (int64_t i = 0; i < 100000; ++i)
        t.add(0, i, 1);
    EXPECT_EQ(t.size(0), 100);
    EXPECT_EQ(t.points(0).front().x(), 99900);
}

// Drawing 6000 points per series on a chart a few hundred pixels wide costs
// time and shows nothing more: runs of neighbours give their extremes.
TEST(TrendBuffer, PointsToDrawKeepExtremesWithinTheLimit)
{
    TrendBuffer t({"A"});
    // A flat line of 1.0 with one spike of 99 at 517 and one dip of −7 at 300: thinning must keep
    // both extremes.
    for (int i = 0; i < 1000; ++i)
        t.add(0, i, i == 517 ? 99.0 : (i == 300 ? -7.0 : 1.0));
    const QList<QPointF> drawn = t.pointsToDraw(0, 100);
    EXPECT_LE(drawn.size(), 100);
    EXPECT_TRUE(drawn.contains(QPointF(517, 99))) << "the spike";
    EXPECT_TRUE(drawn.contains(QPointF(300, -7))) << "the dip";
    // Thinned points stay in time order so they can be drawn as one line.
    EXPECT_TRUE(
        std::is_sorted(drawn.begin(), drawn.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    EXPECT_EQ(drawn.front().x(), 0);

    TrendBuffer few({"A"});
    few.add(0, 1, 5);
    few.add(0, 2, 6);
    // Below the limit no thinning happens, and the result equals points() exactly.
    EXPECT_EQ(few.pointsToDraw(0, 100), few.points(0)) << "fewer than the limit: all of them";
}
