/*
 * Maps a chip identification word to the identity words, flash shape and RAM size that the
 * simulator presents for that processor.
 */
#include "sim/processorlayout.h"

#include "sim/simoptions.h"

namespace {

// ARM CPUID values: a Cortex-M4 r0p1 and a Cortex-M3 r2p0.
constexpr uint32_t kCortexM4 = 0x410FC241;
constexpr uint32_t kCortexM3 = 0x412FC230;

constexpr uint32_t kVersionBits = 0x1F;

} // namespace

ProcessorLayout processorLayout(uint32_t chipWord)
{
    // Only the version bits are cleared for matching. The returned layout carries the unmasked
    // word, so the version it reports stays the one given.
    switch (chipWord & ~kVersionBits) {
    case kChipSam3n2b:
        return {QStringLiteral("SAM3N2B"), chipWord, kCortexM3, 512, 256, 8, 16 * 1024};
    case kChipSam4s2b:
        return {QStringLiteral("SAM4S2B"), chipWord, kCortexM4, 256, 512, 16, 64 * 1024};
    case kChipSam4s4b:
        return {QStringLiteral("SAM4S4B"), chipWord, kCortexM4, 512, 512, 16, 64 * 1024};
    default:
        return {QStringLiteral("unknown"), chipWord, kCortexM4, 512, 512, 16, 64 * 1024};
    }
}
