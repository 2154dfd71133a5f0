#pragma once

#include <QString>
#include <optional>

// The CO2 page's conversions between its text fields and the sensor's
// parameter values. A text is used only when it is a number; nearest() is
// rounding halves to even, floor() rounds towards minus infinity.
namespace co2 {

inline constexpr int kMaxPpm = 5000; // ambient and calibration concentration
inline constexpr int kMaxThreshold = 1000;
inline constexpr int kMinProportion = 1;
inline constexpr int kMaxProportion = 255;
inline constexpr int kMaxRaw = 65535; // a 16-bit parameter

// A value to write, and whether the typed number had to be brought into range.
struct Limited
{
    int value = 0;
    bool limited = false;
    bool operator==(const Limited &) const = default;
};

// nearest(number) limited to min..max.
std::optional<Limited> nearestWithin(const QString &text, int min, int max);
// The automatic calibration interval: floor(days * 1728) limited to 0..65535.
std::optional<Limited> intervalRaw(const QString &daysText);
// The start of the first countdown, so that the first calibration comes
// after the typed days: nearest(raw interval - floor(days * 1728)), limited
// to 0..65535. Both texts must be numbers.
std::optional<Limited> initialIntervalRaw(const QString &daysText, const QString &intervalRawText);

// Whole days of a raw interval: floor(raw / 1728).
int daysOf(int raw);
// Days until the first calibration: floor((raw interval - raw start) / 1728);
// an interval field that is not a number counts as 0.
int initialDaysOf(int rawStart, const QString &intervalRawText);

int highByte(int value); // floor(value / 256)
int lowByte(int value); // value - 256 * highByte

// Automatic calibration status values that mean "Enabled".
bool autoCalEnabled(int status);

} // namespace co2
