#pragma once

#include <QString>
#include <cstdint>

// The class of a register for a given device type (bits 24..31 of register
// 00): "N" for configuration that bulk writes and file loads restore, "R" for
// identity and read-only values that are saved but never written back, and ""
// for every register of a device type the tool does not know (4..255).
//
// This one rule decides what the memory list shows, what a configuration file
// marks and what WriteConfiguration sends.
QString GetRegClass(uint8_t deviceType, int index);

// Shorthand for GetRegClass(...) == "N".
bool isConfigRegister(uint8_t deviceType, int index);

// The identity register(s) each known device type adds to the common ones:
// 57 decimal for type 0, 37 for 1, 52 for 2, 60 and 61 for 3. The tool never
// writes them back, and the controller keeps them on a write.
bool isTypeIdentityRegister(uint8_t deviceType, int index);
