/*
 * Turns raw register words into the diagnostics page's texts. Singles are reinterpreted from their
 * 32 bits, and A/D counts become volts, divider ohms and percent. The processor chip word is shown
 * as hex and as a name, and the touch limits as signed 16-bit halves. Numbers use the given locale
 * without group separators, except for the ohms.
 */
#include "device/diagformat.h"

#include "device/registermap.h"
#include "link/codec.h"
#include "link/registers.h"

#include <bit>

namespace diagformat {

namespace {

constexpr double kFullScaleVolts = 3.0;
constexpr double kDividerOhms = 10000.0; // the divider's fixed resistor, to 3.0 V
constexpr uint32_t kSiliconVersionBits = 0x1F;

struct Processor
{
    uint32_t word;
    const char *name;
};

constexpr Processor kProcessors[] = {
    {0x29490760, "SAM3N2B"},
    {0x289B07E0, "SAM4S2B"},
    {0x289B09E0, "SAM4S4B"},
};

QLocale withoutGroups(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

float asSingle(int32_t bits)
{
    // bit_cast keeps the bits as they are; there is no numeric conversion.
    return std::bit_cast<float>(bits);
}

int32_t singleBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

AnalogText analogText(int32_t count, const QLocale &locale)
{
    const QLocale plain = withoutGroups(locale);
    // A count from 0 to kA2DFullScale scales to 0 to 3.0 V.
    const double volts = count * kFullScaleVolts / regmap::kA2DFullScale;
    AnalogText text;
    text.count = QString::number(count);
    text.volts = plain.toString(volts, 'f', 4) + QStringLiteral(" V");
    // At full scale the divider reads as open and at 0 as shorted; both cases also avoid dividing
    // by zero or by a negative number.
    if (volts >= kFullScaleVolts)
        text.ohms = QStringLiteral("Open");
    else if (volts == 0)
        text.ohms = QStringLiteral("Short");
    else
        text.ohms = locale.toString(volts * kDividerOhms / (kFullScaleVolts - volts), 'f', 0);
    text.percent = plain.toString(count * 100.0 / regmap::kA2DFullScale, 'f', 1);
    return text;
}

QString chipWordText(int32_t U5)
{
    int32_t swapped = U5;
    // The bytes are swapped before being shown as hex.
    codec::SwapLong(swapped);
    return codec::HexLong(swapped);
}

QString processorName(int32_t U5)
{
    // The low five bits are the silicon version, so every revision of a listed chip matches.
    const uint32_t word = uint32_t(U5) & ~kSiliconVersionBits;
    for (const Processor &p : kProcessors) {
        if (p.word == word)
            return QString::fromLatin1(p.name);
    }
    return {};
}

std::array<QString, 4> touchLimits(const RegisterTables &tables)
{
    // Each half is read as a signed 16-bit number, so 0xFFFF shows as -1.
    const auto half = [](int32_t value, int shift) { return QString::number(int16_t(uint32_t(value) >> shift)); };
    const int32_t x = tables.RRecord[regmap::kTouchLimitsX];
    const int32_t y = tables.RRecord[regmap::kTouchLimitsY];
    return {half(x, 0), half(x, 16), half(y, 0), half(y, 16)};
}

QString sensorText(int32_t bits, const QLocale &locale)
{
    return withoutGroups(locale).toString(double(asSingle(bits)), 'f', 3);
}

QString singleText(int32_t bits, const QLocale &locale)
{
    // Seven digits are what a single float holds; more would show the
    // binary rounding (0.012 as 0.0120000001).
    constexpr int kSignificantDigits = 7;
    return withoutGroups(locale).toString(double(asSingle(bits)), 'g', kSignificantDigits);
}

} // namespace diagformat
