#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class TrendBuffer;

// Scales and windows of the trend chart, and its data as text: what the
// chart decides, kept apart from drawing it.
namespace trendscale {

// What a series measures, which decides its axis: temperatures on the left,
// humidity on the right, resistances and raw converter counts (thousands)
// on an axis of their own.
enum class Unit { Celsius, Humidity, Raw };

// The chart's nine series: the eight sensor values in frame order, then the
// selected converter channel's count.
inline constexpr int kSeriesCount = 9;
inline constexpr std::array<Unit, kSeriesCount> kSeriesUnits = {Unit::Celsius, Unit::Celsius, Unit::Celsius, Unit::Raw,
    Unit::Raw, Unit::Humidity, Unit::Raw, Unit::Humidity, Unit::Raw};

// One colour per series, from a qualitative palette whose colours readers
// with the common colour-vision deficiencies still tell apart (Paul Tol's
// "muted" scheme).
inline constexpr std::array<const char *, kSeriesCount> kSeriesColours
    = {"#CC6677", "#332288", "#DDCC77", "#117733", "#88CCEE", "#882255", "#44AA99", "#999933", "#AA4499"};

// A value axis with its ticks at a round step (1, 2 or 5 times a power of
// ten) that holds the values from low to high.
struct Axis
{
    double low = 0;
    double high = 1;
    double step = 0.2;
    int intervals() const;
};

// At most maxIntervals steps; a flat range (one value) gets room around it.
Axis roundAxis(double low, double high, int maxIntervals = 6);
// Decimals that show the axis' step exactly.
int decimals(const Axis &axis);

// The time windows offered: 1, 10 and 60 minutes.
inline constexpr std::array<int64_t, 3> kWindowsMs = {60 * 1000, 10 * 60 * 1000, 60 * 60 * 1000};

// The shortest window that shows data spanning spanMs, the longest when
// none does.
int64_t fittingWindow(int64_t spanMs);

// The series' points from fromMs on as CSV: a header "time" and the series'
// names, then one row per time at which any of them has a value, oldest
// first, an empty cell where one has none. Times are given by timeText,
// values as plain decimals.
QByteArray csv(const TrendBuffer &buffer, const QList<int> &series, int64_t fromMs,
    const std::function<QString(int64_t)> &timeText);

} // namespace trendscale
