#pragma once

#include <QStringList>
#include <array>
#include <cstdint>

// A register set as the memory list (Form6) shows it: per index 0..255 the
// class for the device type in the set's own register 00, a space, the index
// in decimal, a space, the value as HexLong. An unknown device type has no
// class, so its lines begin with the space. The list reads nothing from the
// controller: it shows what the last reads brought into the tables.
QStringList memoryListLines(const std::array<int32_t, 256> &table);
