#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

// The meaning of the controller's registers, in one place. Pages and files
// name registers through these constants instead of bare numbers. Byte 0 of
// a value is its least significant byte (the first two hex digits on the
// wire).
namespace regmap {

// --- register set R --------------------------------------------------------
constexpr int kDeviceType = 0x00; // bits 24..31: hardware variant
constexpr int kProductConfig = 0x01; // feature flags and application id
constexpr int kDateCode = 0x02; // bytes 0, 1, 2
constexpr int kSerialNumber = 0x03; // byte 3 a letter, bytes 0..2 a number
constexpr int kVendorId = 0x04; // bits 0..15
constexpr int kVendorNameFirst = 0x05;
constexpr int kVendorNameBytes = 32; // 05..0C: 31 characters and a 0
constexpr int kProductNameFirst = 0x0D;
constexpr int kProductNameBytes = 12; // 0D..0F: 11 characters and a 0
constexpr int kTouchLimitsX = 0x18; // bits 0..15 "ADC Min_X", 16..31 "ADC Max_X"
constexpr int kTouchLimitsY = 0x19; // bits 0..15 "ADC Min_Y", 16..31 "ADC Max_Y"
constexpr int kSensorTrimFirst = 0x1A; // 1A..1E, IEEE single precision
constexpr int kSensorTrimLast = 0x1E;
constexpr int kFilters = 0x1F; // CO2, temperature, humidity, lux, one per byte
constexpr int kMoreFilters = 0x20; // outside, floor, network in bytes 0..2
constexpr int kFieldBus = 0x21; // address, baud, parity, stop bits
constexpr int kFieldBusDeviceId = 0x23;

// Analogue output n (1..4): intercept ("AOn_interceptY") and gain.
constexpr int aoIntercept(int n)
{
    return 0x10 + 2 * (n - 1);
}
constexpr int aoGain(int n)
{
    return 0x11 + 2 * (n - 1);
}

// --- register 01: feature flags and application id ------------------------
enum Feature : int {
    FeatureBit0 = 0,
    Modbus = 1,
    Bacnet = 2,
    Co2 = 3,
    Buzzer = 4,
    Humidity = 5,
    R180 = 6,
    Triac = 7,
    Pir = 8,
    Wifi = 9,
    Rtc = 10,
    Usa = 11,
    Ce = 12,
    FeatureBit13 = 13,
    AO1 = 14,
    AO2 = 15,
    AO3 = 16,
    AO4 = 17,
    DO1 = 18,
    DO2 = 19,
    DI1 = 20,
    DI2 = 21,
    RI1 = 22,
    RI2 = 23,
    AI = 24,
    Tvoc = 25,
    FeatureBit26 = 26,
    IntNtc = 27,
};
constexpr int kFeatureCount = 28; // bits 0..27; 28..31 hold the application id
constexpr int kAppIdShift = 28;
constexpr int kAppIdCount = 16;

constexpr bool hasFeature(int32_t productConfig, Feature bit)
{
    return (uint32_t(productConfig) >> bit) & 1u;
}
constexpr int appId(int32_t productConfig)
{
    return int(uint32_t(productConfig) >> kAppIdShift);
}

// The product configuration frame's captions, by bit ("Humdity" as the
// controller's documentation has always spelled it).
QString featureCaption(int bit);
// "0: None(TestMode)" .. "15:"
QString appIdCaption(int id);

// --- field bus (register 21 bytes, register 23) ----------------------------
constexpr int kBusAddressByte = 0;
constexpr int kBaudByte = 1;
constexpr int kParityByte = 2;
constexpr int kStopBitsByte = 3;
constexpr int kMaxBusAddress = 247; // Modbus slave addresses 0..247
constexpr int32_t kDeviceIdLimit = 0x400000; // device ids are 22 bits: 0..4194303

const std::array<QString, 5> &baudCaptions(); // "9600" .. "76800"
const std::array<QString, 3> &parityCaptions(); // "None", "Odd", "Even"
const std::array<QString, 2> &stopBitsCaptions(); // "1 Stop Bit", "2 Stop Bits"

// --- bytes and packed text -------------------------------------------------
constexpr uint8_t byteOf(int32_t value, int n)
{
    return uint8_t(uint32_t(value) >> (8 * n));
}
constexpr int32_t withByte(int32_t value, int n, uint8_t byte)
{
    const uint32_t mask = 0xFFu << (8 * n);
    return int32_t((uint32_t(value) & ~mask) | (uint32_t(byte) << (8 * n)));
}

// A text field spans registers from `first` on: character k is byte (k mod 4)
// of register first + k div 4. Characters are single bytes (Latin-1 here);
// the field ends at the first 0 byte.
QString unpackText(std::span<const int32_t> registers, int first, int bytes);
// Cuts or pads with zeros to exactly `bytes`; the last byte is always 0, so
// at most bytes - 1 characters are kept. Characters outside Latin-1 become '?'.
void packText(std::span<int32_t> registers, int first, int bytes, const QString &text);

// --- identity values U ------------------------------------------------------
constexpr int kUniqueIdFirst = 0x00; // U 00..03: four 8-character words
constexpr int kUniqueIdWords = 4;
constexpr int kUFirmwareVersion = 0x04; // version x 100, signed 16-bit
constexpr int kUChipId = 0x05; // processor identification word

// --- live values I ----------------------------------------------------------
constexpr int kIChipcapT = 0x02;
constexpr int kIChipcapH = 0x03;
constexpr int kIAmbientT = 0x04;
constexpr int kINtcComp = 0x05;
constexpr int kIRI1 = 0x06;
constexpr int kIRI2 = 0x07;
constexpr int kINtcRaw = 0x08;
constexpr int kIHumRaw = 0x10; // requested for "HUM_RAW"

// --- converter channels A ---------------------------------------------------
constexpr int kSelectableChannels = 11; // 0..10; 11 and 12 are stored only
constexpr int kA2DFullScale = 4095; // 12 bits, 4095 = 3.0 V
// "NTC Temp Sensor" .. "Pressure"
QString channelCaption(int channel);

// --- diagnostic values D ----------------------------------------------------
constexpr int kDChannelSeq = 0x01;
constexpr int kDScheduleTime = 0x02;
constexpr int kDDebugFlags = 0x03;
constexpr int kDDebugCommand = 0x04;
constexpr int kDDebugFirst = 0x05; // 05..0E, stored in DTable
constexpr int kDDebugLast = 0x0E;
constexpr int kDDebugClear = 0x08; // written with hex 00FF0000 by "Debug7"
constexpr int kDSpiRate = 0x0A; // touch/display rate ("SPI Rate")

// --- status word S ----------------------------------------------------------
constexpr int resetCause(int32_t statusFlags)
{
    return int(byteOf(statusFlags, 1));
}
// "Power-up" .. "User Reset (NRST taken low)"; empty for an unknown cause.
QString resetCauseCaption(int cause);

} // namespace regmap
