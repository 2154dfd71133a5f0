#pragma once

#include <QString>
#include <cstdint>

// What the boot loader and the flash tool see of one processor: its
// identification words, the shape of its flash and the size of its RAM. The
// flash tool looks the chip id word up in its own table and expects exactly
// this page count, page size and lock region count.
struct ProcessorLayout
{
    QString name; // "SAM4S2B"
    uint32_t chipWord; // CHIPID_CIDR, as ":U05#" reports it
    uint32_t cpuId; // the ARM core's CPUID register
    uint32_t flashPages;
    uint32_t pageSize; // bytes
    uint32_t lockRegions;
    uint32_t sramSize; // bytes from 0x20000000

    uint32_t flashSize() const { return flashPages * pageSize; }
};

// The layout of the processor with this chip word (the low five bits, the
// silicon version, do not matter). An unknown word gets the largest of the
// known layouts under that word, so the boot loader still answers with it.
ProcessorLayout processorLayout(uint32_t chipWord);
