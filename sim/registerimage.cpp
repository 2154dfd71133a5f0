#include "sim/registerimage.h"

#include "device/regclass.h"
#include "device/registermap.h"

#include <bit>

namespace {

int32_t floatBits(float value)
{
    return std::bit_cast<int32_t>(value);
}

// Registers no page interprets still need values that differ from each other
// and from 0, so that a value that went to the wrong index or got lost on the
// way shows up in a round trip. Multiplying by the golden ratio constant
// spreads the indexes over all 32 bits.
int32_t fillerValue(int index)
{
    return static_cast<int32_t>(0x9E3779B9u * uint32_t(index + 1));
}

} // namespace

RegisterSet defaultRegisters(const SimOptions &options)
{
    RegisterSet r {};
    for (int i = 0; i < int(r.size()); ++i)
        r[i] = fillerValue(i);

    // Bits 0..23 of register 00 carry the board revision.
    r[0x00] = static_cast<int32_t>(uint32_t(options.deviceType) << 24 | 0x000001u);
    r[0x01] = static_cast<int32_t>(options.productConfig);
    r[0x02] = static_cast<int32_t>(options.dateCode);
    r[0x03] = static_cast<int32_t>(options.serialNumber);
    r[0x04] = 1; // vendor id
    regmap::packText(r, regmap::kVendorNameFirst, regmap::kVendorNameBytes, options.vendorName);
    regmap::packText(r, regmap::kProductNameFirst, regmap::kProductNameBytes, options.productName);

    // Analogue output calibration as the controller's own ":SC#" run leaves
    // it: intercept (volts) and gain for AO1..AO4.
    const float ao[8] = {0.012f, 1.002f, -0.008f, 0.998f, 0.004f, 1.001f, -0.015f, 1.004f};
    for (int i = 0; i < 8; ++i)
        r[0x10 + i] = floatBits(ao[i]);

    r[0x18] = 0x0F3C00C8; // touch X: min 200, max 3900
    r[0x19] = 0x0F0A00B4; // touch Y: min 180, max 3850

    r[0x1A] = floatBits(-0.5f); // temperature trim C
    r[0x1B] = floatBits(2.0f); // humidity trim
    r[0x1C] = floatBits(25.0f); // CO2 trim
    r[0x1D] = floatBits(1.0f); // temperature trim B
    r[0x1E] = floatBits(0.0f); // temperature trim A
    r[0x1F] = 0x0A1E1E3C; // filters: CO2 60 s, temperature 30 s, humidity 30 s, lux 10 s
    r[0x20] = 0x01001414; // filters: outside 20 s, floor 20 s, network none; byte 3 its own

    r[0x21] = 0x0002010A; // field bus: address 10, 19200 baud, even parity, 1 stop bit
    r[0x23] = 1001; // field-bus device id
    return r;
}

RegisterSet defaultLogo()
{
    RegisterSet l {};
    for (int i = 0; i < 0x80; ++i)
        l[i] = static_cast<int32_t>(0xA5000000u | uint32_t(i) << 8 | uint32_t(0x7F - i));
    return l;
}

DiagnosticSet defaultDiagnostics()
{
    DiagnosticSet d {};
    d[0x01] = 0x000007FF; // converter channels 0..10 in the sequence
    d[0x02] = 20; // schedule time, ms
    for (int i = 0x05; i <= 0x0E; ++i)
        d[i] = 0x1000 + i; // debug data words
    d[0x0A] = 1; // screen rate "Medium"
    return d;
}

bool isFactoryRegister(uint8_t deviceType, int index)
{
    return index == regmap::kDeviceType || index == regmap::kDateCode || index == regmap::kSerialNumber
        || isTypeIdentityRegister(deviceType, index);
}

std::array<uint32_t, 4> uniqueIdWords(const SimOptions &options)
{
    std::array<uint32_t, 4> words {};
    uint32_t x = options.serialNumber ^ options.chipWord;
    for (auto &w : words) {
        x = x * 0x9E3779B1u + 0x7F4A7C15u;
        w = x ^ (x >> 15);
    }
    return words;
}
