/*
 * Builds the memory list lines from one 256-entry register set.
 */
#include "device/memorylist.h"

#include "device/regclass.h"
#include "link/codec.h"

QStringList memoryListLines(const std::array<int32_t, 256> &table)
{
    // The device type is register 00's top byte: 0x12345678 gives 0x12.
    const auto type = uint8_t(uint32_t(table[0]) >> 24);
    QStringList lines;
    lines.reserve(int(table.size()));
    for (int i = 0; i < int(table.size()); ++i)
        lines << GetRegClass(type, i) + QLatin1Char(' ') + QString::number(i) + QLatin1Char(' ')
                + codec::HexLong(table[i]);
    return lines;
}
