#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Hexadecimal field codecs of the controller protocol. Values travel least
// significant byte first; digits are upper case. Malformed digits decode as 0,
// which is how the controller's own tools have always read them.
namespace codec {

char HexNibble(uint8_t value);
QString HexByte(uint8_t value);
QString HexLong(int32_t value);
uint8_t HexDigitValue(QChar c);
uint8_t ParseHexByte(QStringView text);
// The caller guarantees at least 8 characters.
int32_t ParseHexLong(QStringView text);
void SwapLong(int32_t &value);

// True when every character is 0-9 or A-F: the checks that refuse a file
// before its zeros would reach the controller use this.
bool IsStrictHex(QStringView text);

} // namespace codec
