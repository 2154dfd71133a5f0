#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <vector>

// The points of the diagnostics page's trend chart, kept apart from the
// chart so memory and redraw cost are bounded whatever the poll rate.
//
// Each series is a ring of (time in ms, value) points. A point older than
// the longest time window the chart offers, or beyond the ring's capacity,
// is dropped; so memory is at most seriesCount x capacity points.
//
// A line is drawn only between neighbours that were measured one after the
// other: a value that did not answer (NaN), a break() (the polls stopped, the
// connection was lost) or kGapMs without a value starts a new segment, so
// time without data never looks like a measurement.
//
// Redraws are throttled: add() only marks the buffer changed, and the chart
// asks takeRedraw(now) from a timer; it says yes at most once per
// kRedrawInterval and only when something changed and the view is not
// paused. A poll at any rate costs one append per value and nothing else.
class TrendBuffer
{
public:
    static constexpr int64_t kWindowMs = 60 * 60 * 1000; // the longest time axis: the last hour
    static constexpr int64_t kGapMs = 3000; // a poll pass takes well under a second
    static constexpr int64_t kRedrawIntervalMs = 250; // at most 4 redraws a second
    static constexpr int kDefaultCapacity = 36000; // 10 points a second for an hour
    static constexpr int64_t kAll = std::numeric_limits<int64_t>::min();

    explicit TrendBuffer(QStringList names, int capacity = kDefaultCapacity);

    int seriesCount() const { return int(m_series.size()); }
    QString name(int series) const { return m_series[series].name; }
    int capacity() const { return m_capacity; }

    // A value at timeMs (milliseconds on any steady clock). NaN is a value
    // that did not come: nothing is stored and the line breaks there.
    void add(int series, int64_t timeMs, double value);
    // Every series' line breaks before its next point.
    void breakLines();
    // The series' points from fromMs on, oldest first, x in ms as given to
    // add().
    QList<QPointF> points(int series, int64_t fromMs = kAll) const;
    // The same, cut where the line breaks.
    QList<QList<QPointF>> segments(int series, int64_t fromMs = kAll) const;
    // At most maxPoints of them for drawing: where there are more, each run
    // of neighbours gives its lowest and its highest point, so a spike still
    // shows while a redraw costs the same whatever the ring holds.
    QList<QPointF> pointsToDraw(int series, int maxPoints) const;
    QList<QList<QPointF>> segmentsToDraw(int series, int64_t fromMs, int maxPoints) const;
    int size(int series) const { return m_series[series].count; }
    // The oldest point's time in any series; kAll when there is none.
    int64_t earliestMs() const;

    void clear();
    // While paused, points are still collected but no redraw is due.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    // True when the chart should redraw now; then the change is taken.
    bool takeRedraw(int64_t nowMs);
    int64_t latestMs() const { return m_latestMs; }

private:
    struct Series
    {
        QString name;
        std::vector<QPointF> ring;
        std::vector<bool> startsSegment; // beside ring: no line from the point before
        int first = 0; // index of the oldest point
        int count = 0;
        bool breakPending = false;
    };

    void dropOlderThan(Series &s, int64_t limitMs);
    // Index (0..count) of the first point at or after fromMs.
    int firstFrom(const Series &s, int64_t fromMs) const;

    std::vector<Series> m_series;
    int m_capacity;
    bool m_changed = false;
    bool m_paused = false;
    bool m_drawnOnce = false;
    int64_t m_lastRedrawMs = 0;
    int64_t m_latestMs = 0;
};
