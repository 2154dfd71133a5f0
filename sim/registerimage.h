#pragma once

#include "sim/simoptions.h"

#include <array>
#include <cstdint>

using RegisterSet = std::array<int32_t, 256>;

// Diagnostic values D 00..0F; 00, 04 and 0F hold nothing.
using DiagnosticSet = std::array<int32_t, 16>;

// The factory image of a controller: what its R set holds after ":SD#" and
// what its flash (the N set) holds when it leaves the factory.
RegisterSet defaultRegisters(const SimOptions &options);

// A recognisable test picture in L 00..7F (128 words = 512 bytes); 80..FF are
// unused and 0.
RegisterSet defaultLogo();

DiagnosticSet defaultDiagnostics();

// Registers the controller never changes on a write: its device type, date
// code and serial number, and the one identity register its device type
// adds (57, 37, 52 or 60 and 61 decimal). A write to them is answered with
// the value they keep.
bool isFactoryRegister(uint8_t deviceType, int index);

// The four words of the unique id, made up from the serial number and chip so
// that two simulated controllers with different serials differ.
std::array<uint32_t, 4> uniqueIdWords(const SimOptions &options);
