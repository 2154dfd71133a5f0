/*
 * Copies the field-bus frame between RRecord and plain values. Register 21 holds the address,
 * baud, parity and stop bits, one byte each, and register 23 holds the BACnet device id. Showing
 * maps each byte to a list item. Reading back changes only the bytes whose field holds a usable
 * value.
 */
#include "device/comms.h"

#include "device/registermap.h"
#include "link/registers.h"

namespace {

// The old byte stays when the list has nothing selected or an item the
// register cannot hold: a write must not turn an unknown setting into 0.
int32_t withSelection(int32_t value, int byte, int index)
{
    if (index < 0 || index > 255)
        return value;
    return regmap::withByte(value, byte, uint8_t(index));
}

} // namespace

CommsFields ShowCommsSettings(const RegisterTables &tables, const QString &autoText)
{
    using namespace regmap;
    const int32_t bus = tables.RRecord[kFieldBus];
    const int32_t deviceId = tables.RRecord[kFieldBusDeviceId];
    const auto item = [&](int byte, int count) {
        const int index = byteOf(bus, byte);
        // A byte beyond the end of its list, such as 9 for an eight-item list, shows as nothing
        // selected (-1).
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
    // A text that is not a number, or an address above kMaxBusAddress, keeps the old address byte.
    if (const auto address = RoundedNumber(frame.address); address && *address >= 0 && *address <= kMaxBusAddress)
        bus = withByte(bus, kBusAddressByte, uint8_t(*address));
    bus = withSelection(bus, kBaudByte, frame.baudIndex);
    bus = withSelection(bus, kParityByte, frame.parityIndex);
    bus = withSelection(bus, kStopBitsByte, frame.stopBitsIndex);
    tables.RRecord[kFieldBus] = bus;

    // Without BACnet the id field is hidden, so its text is ignored and register 23 stays
    // unchanged.
    if (!hasFeature(tables.RRecord[kProductConfig], Bacnet))
        return;
    if (const auto id = RoundedNumber(frame.deviceId); id && *id >= 0 && *id < kDeviceIdLimit)
        tables.RRecord[kFieldBusDeviceId] = int32_t(*id);
}
