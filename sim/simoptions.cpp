/*
 * Maps a chip name, compared in upper case, to the identification word ":U05#" answers; any other
 * name gives nothing.
 */
#include "sim/simoptions.h"

std::optional<uint32_t> chipWordForName(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("SAM3N2B"))
        return kChipSam3n2b;
    if (upper == QLatin1String("SAM4S2B"))
        return kChipSam4s2b;
    if (upper == QLatin1String("SAM4S4B"))
        return kChipSam4s4b;
    return std::nullopt;
}
