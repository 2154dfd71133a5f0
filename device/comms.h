#pragma once

#include "device/textnumber.h"

#include <QString>
#include <cstdint>
#include <optional>

struct RegisterTables;

// The field-bus settings frame ("Comms"), as plain values: the window copies
// them to and from its controls.
struct CommsFields
{
    QString address; // TextAddress
    int baudIndex = -1; // Combobaud item; -1 nothing selected
    int parityIndex = -1; // ComboParity item
    int stopBitsIndex = -1; // ComboStopbits item
    QString deviceId; // TextDeviceId
    // TextDeviceId, the "Service Pin" button and the "DeviceId" label are
    // shown only for a controller with BACnet.
    bool deviceIdVisible = false;
};

// Fills the frame from RRecord registers 21 and 23. A device id of 0 shows as
// autoText (string 5028, "0 = Auto").
CommsFields ShowCommsSettings(const RegisterTables &tables, const QString &autoText);

// Puts the frame back into RRecord. An address outside 0..247 or a text that
// is not a number keeps the old address; the device id changes only for a
// BACnet controller and only within 0..4194303. A list with nothing selected
// keeps its old byte.
void ReadCommsSettings(RegisterTables &tables, const CommsFields &frame);
