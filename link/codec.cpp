/*
 * Encodes and decodes the protocol's hex fields: HexByte gives two upper-case digits per byte,
 * HexLong writes a 32-bit value as four such bytes lowest first, and ParseHexLong reads them back
 * in that order, so the pair round-trips on strict digits.
 */
#include "link/codec.h"

namespace codec {

char HexNibble(uint8_t value)
{
    value &= 0x0F;
    return value < 10 ? char('0' + value) : char('A' + value - 10);
}

QString HexByte(uint8_t value)
{
    const QChar digits[2] = {QChar(HexNibble(value >> 4)), QChar(HexNibble(value & 0x0F))};
    return QString(digits, 2);
}

QString HexLong(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    QString out;
    out.reserve(8);
    // Byte 0 goes first: 0x12345678 becomes "78563412".
    for (int i = 0; i < 4; ++i)
        out += HexByte(uint8_t(bits >> (8 * i)));
    return out;
}

uint8_t HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return uint8_t(u - '0');
    if (u >= 'A' && u <= 'F')
        return uint8_t(u - 'A' + 10);
    // Lower-case a-f and every other character land here, so "ff" parses as 0.
    return 0;
}

uint8_t ParseHexByte(QStringView text)
{
    // Reads exactly text[0] and text[1]; a shorter view is not checked here.
    return uint8_t(HexDigitValue(text[0]) * 16 + HexDigitValue(text[1]));
}

int32_t ParseHexLong(QStringView text)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(ParseHexByte(text.mid(2 * i, 2))) << (8 * i);
    return static_cast<int32_t>(bits);
}

void SwapLong(int32_t &value)
{
    const auto b = static_cast<uint32_t>(value);
    // Reverses the four bytes: 0x12345678 becomes 0x78563412.
    value = static_cast<int32_t>((b >> 24) | ((b >> 8) & 0xFF00u) | ((b << 8) & 0xFF0000u) | (b << 24));
}

bool IsStrictHex(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace codec
