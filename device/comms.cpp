#include "device/comms.h"

#include "device/registermap.h"
#include "link/registers.h"

#include <QLocale>
#include <cmath>

namespace {

// Banker's rounding, as the controller's earlier tools converted text boxes.
double roundHalfEven(double value)
{
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

// The old byte stays when the list has nothing selected or an item the
// register cannot hold: a write must not turn an unknown setting into 0.
int32_t withSelection(int32_t value, int byte, int index)
{
    if (index < 0 || index > 255)
        return value;
    return regmap::withByte(value, byte, uint8_t(index));
}

} // namespace

std::optional<double> RoundedNumber(const QString &text)
{
    // Group separators are refused: in a German locale "246.5" would
    // otherwise read as 2465.
    const QString trimmed = text.trimmed();
    QLocale local;
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = local.toDouble(trimmed, &ok);
    if (!ok)
        value = c.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return roundHalfEven(value);
}

CommsFields ShowCommsSettings(const RegisterTables &tables, const QString &autoText)
{
    using namespace regmap;
    const int32_t bus = tables.RRecord[kFieldBus];
    const int32_t deviceId = tables.RRecord[kFieldBusDeviceId];
    const auto item = [&](int byte, int count) {
        const int index = byteOf(bus, byte);
        return index < count ? index : -1;
    };

    CommsFields frame;
    frame.address = QString::number(byteOf(bus, kBusAddressByte));
    frame.baudIndex = item(kBaudByte, int(baudCaptions().size()));
    frame.parityIndex = item(kParityByte, int(parityCaptions().size()));
    frame.stopBitsIndex = item(kStopBitsByte, int(stopBitsCaptions().size()));
    frame.deviceId = deviceId != 0 ? QString::number(deviceId) : autoText;
    frame.deviceIdVisible = hasFeature(tables.RRecord[kProductConfig], Bacnet);
    return frame;
}

void ReadCommsSettings(RegisterTables &tables, const CommsFields &frame)
{
    using namespace regmap;
    int32_t bus = tables.RRecord[kFieldBus];
    if (const auto address = RoundedNumber(frame.address); address && *address >= 0 && *address <= kMaxBusAddress)
        bus = withByte(bus, kBusAddressByte, uint8_t(*address));
    bus = withSelection(bus, kBaudByte, frame.baudIndex);
    bus = withSelection(bus, kParityByte, frame.parityIndex);
    bus = withSelection(bus, kStopBitsByte, frame.stopBitsIndex);
    tables.RRecord[kFieldBus] = bus;

    if (!hasFeature(tables.RRecord[kProductConfig], Bacnet))
        return;
    if (const auto id = RoundedNumber(frame.deviceId); id && *id >= 0 && *id < kDeviceIdLimit)
        tables.RRecord[kFieldBusDeviceId] = int32_t(*id);
}
