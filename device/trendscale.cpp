/*
 * Computes round value axes, their decimal counts and the fitting time window for the chart. csv
 * exports a TrendBuffer's series as text, merging points from the listed series that fall on the
 * same millisecond into one row.
 */
#include "device/trendscale.h"

#include "device/trendbuffer.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace trendscale {

int Axis::intervals() const
{
    return int(std::lround((high - low) / step));
}

Axis roundAxis(double low, double high, int maxIntervals)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {};
    if (high < low)
        std::swap(low, high);
    // A flat range grows around its value; e.g. 20..20 becomes 19..21, and 500..500 becomes
    // 495..505.
    if (high - low < 1e-9) {
        // One value: a unit either side, or a hundredth of it for a large one.
        const double room = std::max(1.0, std::abs(low) * 0.01);
        low -= room;
        high += room;
    }
    maxIntervals = std::max(maxIntervals, 1);
    const double rough = (high - low) / maxIntervals;
    // The step is the first of 1, 2 or 5 times this power of ten that covers rough, otherwise 10
    // times it. E.g. 0..7 with 6 intervals: rough 1.1667, power 1, step 2, giving an axis 0..8 in
    // 4 intervals.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough * (1 - 1e-9)) {
            step = factor * power;
            break;
        }
    }
    Axis axis;
    axis.step = step;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    // Rounding both ends outwards may need one step more than asked.
    if (axis.intervals() > maxIntervals)
        return roundAxis(axis.low, axis.high, maxIntervals);
    return axis;
}

int decimals(const Axis &axis)
{
    // E.g. step 0.2 gives ceil(0.699)=1 decimal, and step 5 gives 0.
    return std::max(0, int(std::ceil(-std::log10(axis.step) - 1e-9)));
}

int64_t fittingWindow(int64_t spanMs)
{
    for (const int64_t window : kWindowsMs) {
        if (spanMs <= window)
            return window;
    }
    return kWindowsMs.back();
}

QByteArray csv(const TrendBuffer &buffer, const QList<int> &series, int64_t fromMs,
    const std::function<QString(int64_t)> &timeText)
{
    // time -> one cell per series
    QMap<int64_t, QList<QString>> rows;
    for (int column = 0; column < series.size(); ++column) {
        for (const QPointF &p : buffer.points(series[column], fromMs)) {
            // Points of different series at the same truncated millisecond share a row. Resizing
            // keeps each row at one cell per series, empty where a series has no value.
            QList<QString> &row = rows[int64_t(p.x())];
            row.resize(series.size());
            row[column] = QString::number(p.y(), 'g', 10);
        }
    }
    QString text = QStringLiteral("time");
    for (int s : series)
        text += QLatin1Char(',') + buffer.name(s);
    text += QLatin1Char('\n');
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        text += timeText(it.key());
        for (const QString &cell : it.value())
            text += QLatin1Char(',') + cell;
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace trendscale
