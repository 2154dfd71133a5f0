/*
 * Keeps each series in a fixed-size ring of points with a parallel flag that marks where a new
 * line segment begins. Each add trims the ring by capacity and by the one-hour window, and sets
 * the changed flag that takeRedraw consumes. points, segments and the two draw methods all locate
 * their start through firstFrom's binary search. That search relies on each series receiving its
 * times in non-decreasing order.
 */
#include "device/trendbuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs of neighbours give their lowest and their highest point, in time
// order, so at most maxPoints remain.
QList<QPointF> decimate(const QList<QPointF> &all, int maxPoints)
{
    if (all.size() <= maxPoints)
        return all;
    // Each bucket contributes up to two points, so there are half as many buckets as maxPoints;
    // e.g. 10 points with maxPoints 4 give 2 buckets of 5, at most 4 points.
    const int buckets = std::max(maxPoints / 2, 1);
    const qsizetype perBucket = (all.size() + buckets - 1) / buckets;
    QList<QPointF> out;
    out.reserve(2 * buckets);
    for (qsizetype first = 0; first < all.size(); first += perBucket) {
        const qsizetype end = std::min(first + perBucket, all.size());
        qsizetype low = first;
        qsizetype high = first;
        for (qsizetype i = first + 1; i < end; ++i) {
            if (all[i].y() < all[low].y())
                low = i;
            if (all[i].y() > all[high].y())
                high = i;
        }
        // The lower index goes first so that the output stays in time order.
        out.append(all[std::min(low, high)]);
        if (low != high)
            out.append(all[std::max(low, high)]);
    }
    return out;
}

} // namespace

TrendBuffer::TrendBuffer(QStringList names, int capacity)
    : m_capacity(std::max(capacity, 1))
{
    for (const QString &name : names) {
        Series s;
        s.name = name;
        s.ring.resize(std::size_t(m_capacity));
        s.startsSegment.resize(std::size_t(m_capacity));
        m_series.push_back(std::move(s));
    }
}

void TrendBuffer::add(int series, int64_t timeMs, double value)
{
    // Out-of-range series indexes are ignored without storing anything.
    if (series < 0 || series >= seriesCount())
        return;
    Series &s = m_series[series];
    // NaN is never stored; it only marks that the series' next stored point starts a new segment.
    if (std::isnan(value)) {
        s.breakPending = true;
        return;
    }
    bool starts = s.breakPending;
    if (s.count > 0) {
        const QPointF &last = s.ring[(s.first + s.count - 1) % m_capacity];
        // A jump of more than kGapMs since the series' newest point also starts a segment; e.g. a
        // point 5000 ms after the last one.
        starts = starts || double(timeMs) - last.x() > double(kGapMs);
    }
    s.breakPending = false;
    const int slot = (s.first + s.count) % m_capacity;
    s.ring[slot] = QPointF(double(timeMs), value);
    s.startsSegment[slot] = starts;
    // When the ring is full, the slot just written held the oldest point, so the start moves on by
    // one and count stays at capacity.
    if (s.count < m_capacity)
        ++s.count;
    else
        s.first = (s.first + 1) % m_capacity;
    // m_latestMs spans all series, but dropping uses it only on the series just added; firstFrom
    // hides the other series' older points when they are read.
    m_latestMs = std::max(m_latestMs, timeMs);
    dropOlderThan(s, m_latestMs - kWindowMs);
    m_changed = true;
}

void TrendBuffer::breakLines()
{
    for (Series &s : m_series)
        s.breakPending = true;
}

void TrendBuffer::dropOlderThan(Series &s, int64_t limitMs)
{
    // Points leave only from the oldest end, which keeps the ring in time order.
    while (s.count > 0 && s.ring[s.first].x() < double(limitMs)) {
        s.first = (s.first + 1) % m_capacity;
        --s.count;
    }
}

int TrendBuffer::firstFrom(const Series &s, int64_t fromMs) const
{
    // Points older than the window are skipped even when fromMs is earlier, for example kAll.
    const double limit = double(std::max(fromMs, m_latestMs - kWindowMs));
    // Times only grow along the ring: a binary search finds the start.
    int low = 0;
    int high = s.count;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (s.ring[(s.first + mid) % m_capacity].x() < limit)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

QList<QPointF> TrendBuffer::points(int series, int64_t fromMs) const
{
    QList<QPointF> out;
    if (series < 0 || series >= seriesCount())
        return out;
    const Series &s = m_series[series];
    const int start = firstFrom(s, fromMs);
    out.reserve(s.count - start);
    for (int i = start; i < s.count; ++i)
        out.append(s.ring[(s.first + i) % m_capacity]);
    return out;
}

QList<QList<QPointF>> TrendBuffer::segments(int series, int64_t fromMs) const
{
    QList<QList<QPointF>> out;
    if (series < 0 || series >= seriesCount())
        return out;
    const Series &s = m_series[series];
    for (int i = firstFrom(s, fromMs); i < s.count; ++i) {
        const int slot = (s.first + i) % m_capacity;
        // The first point in range always opens a segment, even when its flag is clear, because
        // the point before it may lie outside the range.
        if (out.isEmpty() || s.startsSegment[slot])
            out.append(QList<QPointF>());
        out.last().append(s.ring[slot]);
    }
    return out;
}

QList<QPointF> TrendBuffer::pointsToDraw(int series, int maxPoints) const
{
    return decimate(points(series), maxPoints);
}

QList<QList<QPointF>> TrendBuffer::segmentsToDraw(int series, int64_t fromMs, int maxPoints) const
{
    if (series < 0 || series >= seriesCount())
        return {};
    const Series &s = m_series[series];
    const int first = firstFrom(s, fromMs);
    const int total = s.count - first;
    // Up to maxPoints points are returned as they are, without thinning.
    if (total <= maxPoints)
        return segments(series, fromMs);
    // One pass over the ring: runs of neighbours give their lowest and
    // highest point, and a run ends where a line breaks. A redraw thus costs
    // the same whatever the ring holds, without copying it first.
    // A run also ends at each break, so the breaks take their share of the
    // runs first.
    int breaks = 0;
    // Flags are counted only after the first point in range, because that point opens a segment
    // anyway.
    for (int i = first + 1; i < s.count; ++i)
        breaks += s.startsSegment[(s.first + i) % m_capacity];
    // Each run yields up to two points, and each break forces an extra run end; e.g. maxPoints 100
    // with 10 breaks gives 40 runs, and 1000 points then give 25 points per run.
    const int runs = std::max(maxPoints / 2 - breaks, 1);
    const int perBucket = (total + runs - 1) / runs;
    QList<QList<QPointF>> out;
    int low = -1;
    int high = -1;
    int inBucket = 0;
    const auto point = [&](int i) -> const QPointF & { return s.ring[(s.first + i) % m_capacity]; };
    const auto flush = [&] {
        if (low < 0)
            return;
        out.last().append(point(std::min(low, high)));
        if (low != high)
            out.last().append(point(std::max(low, high)));
        low = high = -1;
        inBucket = 0;
    };
    for (int i = first; i < s.count; ++i) {
        // A break flushes the run so far into the segment it belongs to before the new segment
        // opens.
        if (out.isEmpty() || s.startsSegment[(s.first + i) % m_capacity]) {
            flush();
            out.append(QList<QPointF>());
        }
        const double y = point(i).y();
        if (low < 0 || y < point(low).y())
            low = i;
        if (high < 0 || y > point(high).y())
            high = i;
        // A run also ends after perBucket points counted from its own start, so runs cut short by
        // a break are shorter.
        if (++inBucket == perBucket)
            flush();
    }
    // Flushes the last, possibly partial, run.
    flush();
    return out;
}

int64_t TrendBuffer::earliestMs() const
{
    // kAll doubles as the "no point yet" marker and as the result when every series is empty.
    int64_t earliest = kAll;
    for (const Series &s : m_series) {
        // Points outside the window do not count as the earliest point.
        const int start = firstFrom(s, kAll);
        if (start >= s.count)
            continue;
        const auto t = int64_t(s.ring[(s.first + start) % m_capacity].x());
        earliest = earliest == kAll ? t : std::min(earliest, t);
    }
    return earliest;
}

void TrendBuffer::clear()
{
    for (Series &s : m_series) {
        // Only the indexes are reset; the ring contents stay and are overwritten by later adds,
        // and m_latestMs keeps its value.
        s.first = 0;
        s.count = 0;
        s.breakPending = false;
    }
    m_changed = true;
}

void TrendBuffer::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused)
        m_changed = true; // show what came in meanwhile
}

bool TrendBuffer::takeRedraw(int64_t nowMs)
{
    if (m_paused || !m_changed)
        return false;
    // The first redraw is never throttled. Later ones need kRedrawIntervalMs since the last; e.g.
    // a call at 1100 after a redraw at 1000 returns false and leaves the change pending.
    if (m_drawnOnce && nowMs - m_lastRedrawMs < kRedrawIntervalMs)
        return false;
    m_changed = false;
    m_drawnOnce = true;
    m_lastRedrawMs = nowMs;
    return true;
}
