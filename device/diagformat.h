#pragma once

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>

struct RegisterTables;

// How the diagnostics and calibration pages turn register values into text.
// Pure functions; the locale decides the decimal and group separators.
namespace diagformat {

// Converter boxes for one count (12 bits, 4095 = 3.0 V): Text1 13, 12, 0, 9.
struct AnalogText
{
    QString count; // decimal
    QString volts; // 4 decimals and " V"
    QString ohms; // "Open", "Short" or the resistance of a 10 kOhm divider from 3.0 V
    QString percent; // of full scale, 1 decimal
};
AnalogText analogText(int32_t count, const QLocale &locale = QLocale());

// Box 33: the chip word with its bytes reversed, so the eight hex digits read
// most significant first.
QString chipWordText(int32_t U5);
// Box 34: "SAM3N2B", "SAM4S2B", "SAM4S4B" (the silicon version in bits 0..4
// is ignored); empty for a processor not in the table.
QString processorName(int32_t U5);

// Text2 0..3: "ADC Min_X", "ADC Max_X", "ADC Min_Y", "ADC Max_Y", each a
// signed 16-bit half of registers 18 and 19.
std::array<QString, 4> touchLimits(const RegisterTables &tables);

// A live sensor value (I register, IEEE single precision) with 3 decimals.
QString sensorText(int32_t bits, const QLocale &locale = QLocale());

// A stored float in the general format: at most seven significant digits, no
// trailing zeros, exponent form for very large or small magnitudes, the
// locale's decimal separator and no group separator.
QString singleText(int32_t bits, const QLocale &locale = QLocale());

float asSingle(int32_t bits);
int32_t singleBits(float value);

} // namespace diagformat
