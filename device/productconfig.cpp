/*
 * Converts the diagnostics page's product configuration frame to and from register values.
 * ShowProductConfig reads register 01, the vendor id and both name fields out of RRecord.
 * ProductConfigCommands turns a frame into the write sequence for the frame's "Write", using
 * VendorIdValue, FeatureWord and packText. The caller sends the returned commands.
 */
#include "device/productconfig.h"

#include "device/textnumber.h"
#include "device/registermap.h"
#include "link/codec.h"
#include "link/commands.h"
#include "link/registers.h"

namespace {

// The largest vendor id the field bus accepts.
constexpr int32_t kMaxVendorId = 32656;

// One register write: ":W", the index as two hex digits, the value through codec::HexLong, then
// "#".
QString writeCommand(int index, int32_t value)
{
    return QStringLiteral(":W") + codec::HexByte(uint8_t(index)) + codec::HexLong(value) + QLatin1Char('#');
}

} // namespace

ProductConfigFields ShowProductConfig(const RegisterTables &tables)
{
    using namespace regmap;
    const auto &r = tables.RRecord;
    ProductConfigFields frame;
    for (int i = 0; i < kFeatureCount; ++i)
        frame.CheckProfile[i] = hasFeature(r[kProductConfig], Feature(i));
    frame.TextProduct = unpackText(r, kProductNameFirst, kProductNameBytes);
    frame.TextVendorName = unpackText(r, kVendorNameFirst, kVendorNameBytes);
    frame.ComboApp = appId(r[kProductConfig]);
    // Only the low 16 bits count, read as signed, so a low half of 0xFFFF shows as "-1".
    frame.TextVendor = QString::number(int16_t(r[kVendorId] & 0xFFFF));
    return frame;
}

int32_t VendorIdValue(const QString &text)
{
    const auto number = RoundedNumber(text);
    // Text that RoundedNumber gives no number for, and any number outside 1..kMaxVendorId, becomes
    // 0.
    if (!number || *number < 1 || *number > kMaxVendorId)
        return 0;
    return int32_t(*number);
}

int32_t FeatureWord(const ProductConfigFields &frame)
{
    uint32_t word = 0;
    for (int i = 0; i < regmap::kFeatureCount; ++i) {
        if (frame.CheckProfile[i])
            word |= 1u << i;
    }
    // A ComboApp of -1, or one past the last id, leaves the application bits 0. Boxes 1 and 3 with
    // application 2 give 0b1010 | 2 << kAppIdShift.
    if (frame.ComboApp >= 0 && frame.ComboApp < regmap::kAppIdCount)
        word |= uint32_t(frame.ComboApp) << regmap::kAppIdShift;
    return int32_t(word);
}

QStringList ProductConfigCommands(const ProductConfigFields &frame)
{
    using namespace regmap;
    std::array<int32_t, 256> packed {};
    packText(packed, kVendorNameFirst, kVendorNameBytes, frame.TextVendorName);
    packText(packed, kProductNameFirst, kProductNameBytes, frame.TextProduct);

    QStringList commands {
        writeCommand(kProductConfig, FeatureWord(frame)), writeCommand(kVendorId, VendorIdValue(frame.TextVendor))};
    // The loop runs from the vendor name's first register to the product name's last, so it sends
    // both names as one run.
    const int last = kProductNameFirst + kProductNameBytes / 4;
    for (int i = kVendorNameFirst; i < last; ++i)
        commands << writeCommand(i, packed[i]);
    commands << commands::kProfileToFlash << commands::kRestoreDefaults << commands::kRestart;
    return commands;
}
