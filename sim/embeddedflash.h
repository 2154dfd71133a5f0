#pragma once

#include "sim/processorlayout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <deque>

// The processor's flash and its controller (the EEFC) as the boot loader and
// the flash tool use them. The flash is programmed a page at a time: writes
// into the flash's address range only fill the page latch, and a write-page
// command then copies the latch into one page. The controller's commands
// complete at once, so its status always reads ready.
//
// Registers (at kControllerBase):
//   +0x00 FMR  mode (wait states), kept as written
//   +0x04 FCR  command: key 0x5A in bits 24..31, argument in 8..23, command in 0..7
//   +0x08 FSR  status: 1 ready, 2 command error, 4 lock error (errors clear on read)
//   +0x0C FRR  result words of the last command, one per read
// Commands: 0 get descriptor, 1 write page, 2 write page and lock, 3 erase and
// write page, 4 erase, write and lock, 5 erase all, 8 set lock bit, 9 clear
// lock bit, 10 get lock bits, 11 set GPNVM bit, 12 clear GPNVM bit, 13 get
// GPNVM bits. Lock bits take a page number, GPNVM commands a bit number:
// bit 0 is the security bit, bit 1 boots from flash instead of the ROM.
class EmbeddedFlash
{
public:
    static constexpr uint32_t kBase = 0x00400000;
    static constexpr uint32_t kControllerBase = 0x400E0A00;
    static constexpr uint8_t kErased = 0xFF;

    // corruptPage: a page whose programming keeps one wrong bit (a worn
    // cell); -1 for none.
    EmbeddedFlash(const ProcessorLayout &layout, int corruptPage = -1);

    const ProcessorLayout &layout() const { return m_layout; }
    const QByteArray &contents() const { return m_contents; }

    // Factory programming: the image from address 0, the rest erased.
    void load(QByteArrayView image);

    bool inArray(uint32_t address) const;
    uint8_t read(uint32_t address) const;
    void writeLatch(uint32_t address, uint8_t value);

    bool isRegister(uint32_t address) const;
    uint32_t readRegister(uint32_t address);
    void writeRegister(uint32_t address, uint32_t value);

    bool bootFromFlash() const { return m_gpnvm & kBootBit; }
    // Whether the processor can start the program in the flash: its vector
    // table's stack pointer is a word-aligned address in the SRAM (its top
    // included) and its reset handler is Thumb code (odd) in the flash. A
    // blank flash fails both. A processor that starts anything else faults
    // at once; the simulated one stays in its boot loader instead, so it can
    // be flashed again.
    bool holdsStartableProgram() const;
    void setBootFromFlash(bool on);
    bool regionLocked(uint32_t region) const { return m_lockBits & (1u << region); }

    // True once an erase or a page write has changed the flash since the
    // last clearProgrammed(): the firmware it held is gone.
    bool programmed() const { return m_programmed; }
    void clearProgrammed() { m_programmed = false; }

private:
    static constexpr uint32_t kBootBit = 1u << 1;
    static constexpr uint32_t kGpnvmBits = 2;

    void command(uint8_t code, uint32_t argument);
    void writePage(uint32_t page, bool erase, bool lock);
    uint32_t regionOf(uint32_t page) const;

    ProcessorLayout m_layout;
    int m_corruptPage;
    QByteArray m_contents;
    QByteArray m_latch;
    uint32_t m_mode = 0;
    uint32_t m_status = 1;
    std::deque<uint32_t> m_results;
    uint32_t m_lockBits = 0;
    uint32_t m_gpnvm = kBootBit;
    bool m_programmed = false;
};
