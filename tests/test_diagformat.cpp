/*
 * Tests the text that diagformat produces for diagnostics and calibration values. That covers
 * converter counts as volts, ohms and percent; the chip word and the processor it names; signed
 * touch limits; and floats at seven significant digits or three decimals. Cases run in English and
 * German locales, which swap the decimal and group separators.
 */
#include "device/diagformat.h"
#include "link/registers.h"
#include "support/casename.h"
#include "support/qtprint.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

// --- converter counts -----------------------------------------------------------

struct AnalogCase
{
    const char *name;
    int count;
    bool german;
    const char *volts;
    const char *ohms;
    const char *percent;
};

class AnalogDisplay : public ::testing::TestWithParam<AnalogCase>
{
};

TEST_P(AnalogDisplay, ShowsVoltsResistanceAndPercent)
{
    const AnalogCase &c = GetParam();
    const diagformat::AnalogText text = diagformat::analogText(c.count, c.german ? kGerman : kEnglish);
    EXPECT_EQ(text.count, QString::number(c.count));
    EXPECT_EQ(text.volts, QString::fromUtf8(c.volts));
    EXPECT_EQ(text.ohms, QString::fromUtf8(c.ohms));
    EXPECT_EQ(text.percent, QString::fromUtf8(c.percent));
}

// Counts run from 0 to 4095 with 3 V at full scale, so 2048 gives 3 × 2048 / 4095 = 1.50037, shown
// as 1.5004 V. The expected ohms fit 10000 × count / (4095 − count): 2048 gives 10,005 and 4094
// gives 40,940,000. The two ends read Short and Open.
INSTANTIATE_TEST_SUITE_P(Diagnostics, AnalogDisplay,
    ::testing::Values(AnalogCase {"full scale is open", 4095, false, "3.0000 V", "Open", "100.0"},
        AnalogCase {"zero is short", 0, false, "0.0000 V", "Short", "0.0"},
        AnalogCase {"mid scale", 2048, false, "1.5004 V", "10,005", "50.0"},
        AnalogCase {"mid scale German", 2048, true, "1,5004 V", "10.005", "50,0"},
        AnalogCase {"one count", 1, false, "0.0007 V", "2", "0.0"},
        AnalogCase {"near full scale", 4094, false, "2.9993 V", "40,940,000", "100.0"}),
    ByCaseName {});

// --- chip word and processor ------------------------------------------------------

struct ChipCase
{
    const char *name;
    uint32_t word;
    const char *shown;
    const char *processor;
};

class ChipDisplay : public ::testing::TestWithParam<ChipCase>
{
};

TEST_P(ChipDisplay, ShowsWordMostSignificantFirstAndNamesTheProcessor)
{
    const ChipCase &c = GetParam();
    EXPECT_EQ(diagformat::chipWordText(int32_t(c.word)), QLatin1String(c.shown));
    EXPECT_EQ(diagformat::processorName(int32_t(c.word)), QLatin1String(c.processor));
}

// The case names read the low five bits as a version, so E1 gives 1 and FF gives 31. C0 differs
// from E0 only in bit 5, and for that word no processor is named.
INSTANTIATE_TEST_SUITE_P(Diagnostics, ChipDisplay,
    ::testing::Values(ChipCase {"SAM4S2B version 1", 0x289B07E1, "289B07E1", "SAM4S2B"},
        ChipCase {"SAM3N2B", 0x29490760, "29490760", "SAM3N2B"},
        ChipCase {"SAM4S4B version 31", 0x289B09FF, "289B09FF", "SAM4S4B"},
        ChipCase {"unknown processor", 0x28A00960, "28A00960", ""},
        ChipCase {"bit 5 is not the version", 0x289B07C0, "289B07C0", ""}),
    ByCaseName {});

// --- touch limits ---------------------------------------------------------------------

TEST(Diagnostics, TouchLimitsAreSigned16BitHalves)
{
    RegisterTables t;
    t.RRecord[0x18] = 0x0F3CFFFF; // min X FFFF, max X 3900
    t.RRecord[0x19] = int32_t(0x800000B4u); // min Y 180, max Y 8000 hex
    // Each register splits into two 16-bit halves, low half first, each read as signed: 0xFFFF
    // becomes -1 and 0x8000 becomes -32768.
    const auto limits = diagformat::touchLimits(t);
    EXPECT_EQ(limits[0], QStringLiteral("-1"));
    EXPECT_EQ(limits[1], QStringLiteral("3900"));
    EXPECT_EQ(limits[2], QStringLiteral("180"));
    EXPECT_EQ(limits[3], QStringLiteral("-32768"));
}

// --- floats ----------------------------------------------------------------------------

struct FloatCase
{
    const char *name;
    float value;
    bool german;
    const char *text;
};

class SingleText : public ::testing::TestWithParam<FloatCase>
{
};

TEST_P(SingleText, SevenSignificantDigitsInTheLocale)
{
    const FloatCase &c = GetParam();
    // The float goes in as its 32-bit pattern from singleBits, and singleText formats it back in
    // the given locale.
    EXPECT_EQ(diagformat::singleText(diagformat::singleBits(c.value), c.german ? kGerman : kEnglish),
        QString::fromUtf8(c.text));
}

// Seven significant digits round 1.2345678 to 1.234568. Trailing zeros are dropped, so 25.0 shows
// as 25, and thousands are not grouped. Very large or very small values switch to a two-digit
// signed exponent.
INSTANTIATE_TEST_SUITE_P(Calibration, SingleText,
    ::testing::Values(FloatCase {"intercept", 0.012f, false, "0.012"},
        FloatCase {"intercept German", 0.012f, true, "0,012"}, FloatCase {"negative", -0.5f, false, "-0.5"},
        FloatCase {"whole number", 25.0f, false, "25"}, FloatCase {"seven digits", 1.2345678f, false, "1.234568"},
        FloatCase {"seven digits German", 1.2345678f, true, "1,234568"},
        FloatCase {"no group separator", 12345.67f, false, "12345.67"},
        FloatCase {"no group separator German", 12345.67f, true, "12345,67"},
        FloatCase {"large uses an exponent", 1.5e9f, false, "1.5E+09"},
        FloatCase {"small uses an exponent", 2.5e-7f, false, "2.5E-07"}, FloatCase {"zero", 0.0f, false, "0"}),
    ByCaseName {});

TEST(Diagnostics, SensorValuesHaveThreeDecimals)
{
    // Three decimals with no group separator in both locales, for positive and negative values.
    EXPECT_EQ(diagformat::sensorText(diagformat::singleBits(21.5f), kEnglish), QStringLiteral("21.500"));
    EXPECT_EQ(diagformat::sensorText(diagformat::singleBits(10000.0f), kGerman), QStringLiteral("10000,000"));
    EXPECT_EQ(diagformat::sensorText(diagformat::singleBits(-3.25f), kEnglish), QStringLiteral("-3.250"));
}
