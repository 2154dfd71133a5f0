/*
 * Turns the page's typed texts into byte-sized or counter values and back, and splits 16-bit
 * values into bytes. Typed numbers go through NumberIn, and results outside their range are
 * clamped and flagged.
 */
#include "co2/co2values.h"

#include "co2/co2protocol.h"
#include "device/textnumber.h"

#include <algorithm>
#include <cmath>

namespace co2 {

namespace {

Limited limitTo(double value, int min, int max)
{
    const double clamped = std::clamp(value, double(min), double(max));
    // The flag compares the clamped value with the input, so a value above max returns max
    // together with true.
    return {int(clamped), clamped != value};
}

int floorDiv(int a, int b)
{
    // Floors instead of truncating toward zero, so -1 divided by 256 gives -1, not 0.
    return int(std::floor(double(a) / double(b)));
}

} // namespace

std::optional<Limited> nearestWithin(const QString &text, int min, int max)
{
    const std::optional<double> number = NumberIn(text);
    if (!number)
        return std::nullopt;
    return limitTo(RoundHalfEven(*number), min, max);
}

std::optional<Limited> intervalRaw(const QString &daysText)
{
    const std::optional<double> days = NumberIn(daysText);
    if (!days)
        return std::nullopt;
    return limitTo(std::floor(*days * kUnitsPerDay), 0, kMaxRaw);
}

std::optional<Limited> initialIntervalRaw(const QString &daysText, const QString &intervalRawText)
{
    const std::optional<double> days = NumberIn(daysText);
    const std::optional<double> interval = NumberIn(intervalRawText);
    if (!days || !interval)
        return std::nullopt;
    // With 2.5 days and an interval of 10000, this gives 10000 - floor(4320) = 5680.
    return limitTo(RoundHalfEven(*interval - std::floor(*days * kUnitsPerDay)), 0, kMaxRaw);
}

int daysOf(int raw)
{
    return floorDiv(raw, kUnitsPerDay);
}

int initialDaysOf(int rawStart, const QString &intervalRawText)
{
    const double interval = NumberIn(intervalRawText).value_or(0.0);
    return int(std::floor((interval - rawStart) / kUnitsPerDay));
}

int highByte(int value)
{
    return floorDiv(value, 256);
}

int lowByte(int value)
{
    // For 700, highByte is 2, so the low byte is 700 - 512 = 188.
    return value - 256 * highByte(value);
}

bool autoCalEnabled(int status)
{
    return status == 1 || status == 3 || status == 5 || status == 7;
}

} // namespace co2
