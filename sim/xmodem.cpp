/*
 * Builds and checks XMODEM-CRC blocks. block() fixes the payload at 128 bytes and appends crc16 of
 * it. blockData() takes a block apart the same way and refuses any block whose header, number or
 * CRC does not match.
 */
#include "sim/xmodem.h"

namespace xmodem {

uint16_t crc16(QByteArrayView data)
{
    uint16_t crc = 0;
    for (const char c : data) {
        // Each byte enters at the top, so the loop shifts its bits out, highest first, against the
        // polynomial 0x1021.
        crc ^= uint16_t(uint8_t(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

QByteArray block(int number, QByteArrayView data)
{
    QByteArray out;
    out.reserve(kBlockSize);
    out += kSoh;
    out += char(number & 0xFF);
    // Number 257 goes out as 0x01 and 0xFE, since only the low byte is used.
    out += char(~number & 0xFF);
    // Data longer than 128 bytes is cut off, and shorter data is padded with zeros. The CRC is
    // taken over this padded payload.
    QByteArray payload = data.first(qMin<qsizetype>(data.size(), kDataSize)).toByteArray();
    payload.resize(kDataSize, '\0');
    out += payload;
    const uint16_t crc = crc16(payload);
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    return out;
}

QByteArray blockData(QByteArrayView block, int number)
{
    if (block.size() != kBlockSize || block[0] != kSoh || uint8_t(block[1]) != (number & 0xFF)
        || uint8_t(block[2]) != (~number & 0xFF))
        return {};
    const QByteArrayView payload = block.sliced(3, kDataSize);
    const uint16_t crc = uint16_t(uint8_t(block[kBlockSize - 2]) << 8 | uint8_t(block[kBlockSize - 1]));
    if (crc16(payload) != crc)
        return {};
    return payload.toByteArray();
}

} // namespace xmodem
