#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// XMODEM with 128-byte blocks and a 16-bit CRC, as the boot loader uses it to
// move data over a serial line. A block is SOH, the block number, its
// complement, 128 data bytes (the last block padded with zeros) and the CRC,
// high byte first. The receiver starts the transfer by sending 'C'.
namespace xmodem {

constexpr char kSoh = 0x01;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;
constexpr char kStart = 'C';
constexpr int kDataSize = 128;
constexpr int kBlockSize = kDataSize + 5;

// CRC-16 with the polynomial 0x1021 and start value 0.
uint16_t crc16(QByteArrayView data);

// Block `number` (from 1; only its low byte goes on the line) carrying data,
// at most 128 bytes.
QByteArray block(int number, QByteArrayView data);

// The 128 data bytes of a well-formed block with this number; empty when the
// header, the number or the CRC is wrong.
QByteArray blockData(QByteArrayView block, int number);

} // namespace xmodem
