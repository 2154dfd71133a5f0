#include "device/trendbuffer.h"

#include <cmath>

TrendBuffer::TrendBuffer(QStringList names, int capacity)
    : m_capacity(std::max(capacity, 1))
{
    for (const QString &name : names)
        m_series.push_back({name, std::vector<QPointF>(std::size_t(m_capacity)), 0, 0});
}

void TrendBuffer::add(int series, int64_t timeMs, double value)
{
    if (series < 0 || series >= seriesCount() || std::isnan(value))
        return;
    Series &s = m_series[series];
    const int slot = (s.first + s.count) % m_capacity;
    s.ring[slot] = QPointF(double(timeMs), value);
    if (s.count < m_capacity)
        ++s.count;
    else
        s.first = (s.first + 1) % m_capacity;
    m_latestMs = std::max(m_latestMs, timeMs);
    dropOlderThan(s, m_latestMs - kWindowMs);
    m_changed = true;
}

void TrendBuffer::dropOlderThan(Series &s, int64_t limitMs)
{
    while (s.count > 0 && s.ring[s.first].x() < double(limitMs)) {
        s.first = (s.first + 1) % m_capacity;
        --s.count;
    }
}

QList<QPointF> TrendBuffer::points(int series) const
{
    QList<QPointF> out;
    if (series < 0 || series >= seriesCount())
        return out;
    const Series &s = m_series[series];
    const double limit = double(m_latestMs - kWindowMs);
    out.reserve(s.count);
    for (int i = 0; i < s.count; ++i) {
        const QPointF &p = s.ring[(s.first + i) % m_capacity];
        if (p.x() >= limit)
            out.append(p);
    }
    return out;
}

QList<QPointF> TrendBuffer::pointsToDraw(int series, int maxPoints) const
{
    const QList<QPointF> all = points(series);
    const int buckets = std::max(maxPoints / 2, 1);
    if (all.size() <= maxPoints)
        return all;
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
        out.append(all[std::min(low, high)]);
        if (low != high)
            out.append(all[std::max(low, high)]);
    }
    return out;
}

void TrendBuffer::clear()
{
    for (Series &s : m_series) {
        s.first = 0;
        s.count = 0;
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
    if (m_drawnOnce && nowMs - m_lastRedrawMs < kRedrawIntervalMs)
        return false;
    m_changed = false;
    m_drawnOnce = true;
    m_lastRedrawMs = nowMs;
    return true;
}
