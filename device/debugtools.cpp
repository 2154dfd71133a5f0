/*
 * Builds the raw ":D" commands for the debug flags, the debug buttons and the debug data reads,
 * and formats DTable for the list. A command is ":D" plus the D index, an optional value and "#".
 * Flag box i mirrors bit i of the flag word in both directions.
 */
#include "device/debugtools.h"

#include "device/registermap.h"
#include "link/codec.h"
#include "link/commands.h"
#include "link/registers.h"

namespace debugtools {

namespace {

QString dCommand(int index, int32_t value)
{
    // A write carries the index followed by the value.
    return QStringLiteral(":D") + codec::HexByte(uint8_t(index)) + codec::HexLong(value) + QLatin1Char('#');
}

QString dRead(int index)
{
    // A read carries the index only.
    return QStringLiteral(":D") + codec::HexByte(uint8_t(index)) + QLatin1Char('#');
}

} // namespace

QString flagCaption(int bit)
{
    static const char *const kNamed[] = {"PSU", "Screen off", "Buzz on", "Buzz Freq", "SpeedUp", "EMC", "6", "Clear",
        "8", "9", "10", "RTP Cal", "12", "Show XY", "BL_0", "BL_100", "BL_50"};
    constexpr int kNamedCount = int(std::size(kNamed));
    if (bit >= 0 && bit < kNamedCount)
        return QString::fromLatin1(kNamed[bit]);
    // This test comes before the numeric range, so bit 31 gets its name rather than "31".
    if (bit == kFlagCount - 1)
        return QStringLiteral("Init Screen");
    if (bit >= kNamedCount && bit < kFlagCount)
        return QString::number(bit);
    // A bit outside 0..31 has no caption.
    return {};
}

Flags flagsFromWord(int32_t HWTestFlags)
{
    Flags boxes {};
    for (int i = 0; i < kFlagCount; ++i)
        boxes[i] = (uint32_t(HWTestFlags) >> i) & 1u;
    return boxes;
}

QString flagsCommand(const Flags &boxes)
{
    uint32_t flags = 0;
    for (int i = 0; i < kFlagCount; ++i) {
        // Using 1u keeps the shift to bit 31 within unsigned range.
        if (boxes[i])
            flags |= 1u << i;
    }
    return dCommand(regmap::kDDebugFlags, int32_t(flags));
}

QString debugButtonCommand(int index)
{
    switch (index) {
    case Debug1:
        return QStringLiteral(":SA#");
    case Debug4:
        return commands::kProfileToFlash;
    case Debug5:
        return dCommand(regmap::kDDebugCommand, 1);
    case Debug6:
        return dRead(regmap::kDDebugClear);
    case Debug7:
        return dCommand(regmap::kDDebugClear, 0x00FF0000);
    default:
        return {};
    }
}

QStringList debugReadCommands()
{
    return {dRead(0x05), dRead(0x06), dRead(0x07), dRead(0x08)};
}

QStringList debugDataCommands()
{
    QStringList commands;
    for (int i = regmap::kDDebugFirst; i <= regmap::kDDebugLast; ++i) {
        // D 0A is left out of the reads.
        if (i != regmap::kDSpiRate)
            commands << dRead(i);
    }
    return commands;
}

QStringList debugDataLines(const RegisterTables &tables)
{
    QStringList lines;
    // Every DTable entry is listed, whether it was read or not.
    for (int k = 0; k < RegisterTables::kDTableSize; ++k)
        lines << QStringLiteral("[%1]=").arg(k) + codec::HexLong(tables.DTable[k]);
    return lines;
}

} // namespace debugtools
