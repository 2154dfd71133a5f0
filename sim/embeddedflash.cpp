/*
 * Models the flash array, its one-page latch and the flash controller's four registers. Byte
 * writes land only in the latch through writeLatch; a keyed write to FCR runs command(), which for
 * the page-write commands copies the latch into the addressed page through writePage and then
 * refills the latch with erased bytes. Each command first resets the status to ready and empties
 * the result queue, so FRR yields only words of the latest command and FSR error bits last until
 * FSR is read or the next command runs. Lock and GPNVM bits are plain masks that page writes,
 * erase-all and the boot check consult.
 */
#include "sim/embeddedflash.h"

namespace {

constexpr uint32_t kFmr = 0x00;
constexpr uint32_t kFcr = 0x04;
constexpr uint32_t kFsr = 0x08;
constexpr uint32_t kFrr = 0x0C;

constexpr uint32_t kReady = 0x1;
constexpr uint32_t kCommandError = 0x2;
constexpr uint32_t kLockError = 0x4;

constexpr uint32_t kKey = 0x5A;

enum Command : uint8_t {
    GetDescriptor = 0x0,
    WritePage = 0x1,
    WritePageLock = 0x2,
    EraseWritePage = 0x3,
    EraseWritePageLock = 0x4,
    EraseAll = 0x5,
    SetLockBit = 0x8,
    ClearLockBit = 0x9,
    GetLockBits = 0xA,
    SetGpnvm = 0xB,
    ClearGpnvm = 0xC,
    GetGpnvm = 0xD,
};

// The flash's identity in its descriptor; the tool does not look at it.
constexpr uint32_t kFlashId = 0x00150000;

} // namespace

EmbeddedFlash::EmbeddedFlash(const ProcessorLayout &layout, int corruptPage)
    : m_layout(layout)
    , m_corruptPage(corruptPage)
    , m_contents(qsizetype(layout.flashSize()), char(kErased))
    , m_latch(qsizetype(layout.pageSize), char(kErased))
{ }

// Filling first makes bytes past a short image read as erased; an image longer than the flash is
// cut at the flash size. Latch, locks, GPNVM bits and the programmed flag are left as they are.
void EmbeddedFlash::load(QByteArrayView image)
{
    m_contents.fill(char(kErased));
    const qsizetype size = qMin<qsizetype>(image.size(), m_contents.size());
    std::copy_n(image.begin(), size, m_contents.begin());
}

bool EmbeddedFlash::inArray(uint32_t address) const
{
    // The lower bound is checked before subtracting, so an address below kBase cannot wrap around
    // into range.
    return address >= kBase && address - kBase < m_layout.flashSize();
}

uint8_t EmbeddedFlash::read(uint32_t address) const
{
    return inArray(address) ? uint8_t(m_contents[address - kBase]) : kErased;
}

// The latch is as wide as one page; the address says only where in it.
void EmbeddedFlash::writeLatch(uint32_t address, uint8_t value)
{
    // Addresses outside the array are ignored; with 256-byte pages, kBase+0x10 and kBase+0x110
    // both set latch byte 0x10.
    if (inArray(address))
        m_latch[(address - kBase) % m_layout.pageSize] = char(value);
}

bool EmbeddedFlash::isRegister(uint32_t address) const
{
    // Only the sixteen bytes from kControllerBase to kControllerBase+0x0F count as registers.
    return address >= kControllerBase && address < kControllerBase + 0x10;
}

uint32_t EmbeddedFlash::readRegister(uint32_t address)
{
    switch (address - kControllerBase) {
    case kFmr:
        return m_mode;
    // Error bits are reported once; the read puts the status back to plain ready.
    case kFsr: {
        const uint32_t status = m_status;
        m_status = kReady;
        return status;
    }
    // One word per read, oldest first; an empty queue reads 0.
    case kFrr: {
        if (m_results.empty())
            return 0;
        const uint32_t result = m_results.front();
        m_results.pop_front();
        return result;
    }
    default:
        return 0;
    }
}

void EmbeddedFlash::writeRegister(uint32_t address, uint32_t value)
{
    switch (address - kControllerBase) {
    case kFmr:
        m_mode = value;
        break;
    case kFcr:
        // With a wrong key nothing runs and the command error stays set: 0x5A000301 writes page 3
        // (command 0x01, argument 0x0003), while 0x00000301 only flags the error.
        if (value >> 24 != kKey) {
            m_status = kReady | kCommandError;
            break;
        }
        command(uint8_t(value & 0xFF), (value >> 8) & 0xFFFF);
        break;
    default:
        break;
    }
}

bool EmbeddedFlash::holdsStartableProgram() const
{
    constexpr uint32_t kRamBase = 0x20000000;
    auto word = [this](uint32_t address) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= uint32_t(read(address + k)) << (8 * k);
        return value;
    };
    // Words are assembled little-endian from read(), so a blank flash gives 0xFFFFFFFF for both
    // words and fails both tests.
    const uint32_t stack = word(kBase);
    const uint32_t reset = word(kBase + 4);
    // The top itself passes: a stack of 0x20004000 with an SRAM of 0x4000 bytes is accepted.
    const bool stackInRam = stack >= kRamBase && stack - kRamBase <= m_layout.sramSize && stack % 4 == 0;
    // The Thumb bit is masked off before the entry address is checked against the array.
    return stackInRam && (reset & 1) && inArray(reset & ~1u);
}

void EmbeddedFlash::setBootFromFlash(bool on)
{
    m_gpnvm = on ? (m_gpnvm | kBootBit) : (m_gpnvm & ~kBootBit);
}

void EmbeddedFlash::command(uint8_t code, uint32_t argument)
{
    m_status = kReady;
    m_results.clear();
    // GetDescriptor falls under the <= test but takes no page, hence its exclusion below; any
    // other page argument at or past flashPages sets command error and changes nothing.
    const bool pageArgument = code <= EraseWritePageLock || code == SetLockBit || code == ClearLockBit;
    if (pageArgument && code != GetDescriptor && argument >= m_layout.flashPages) {
        m_status |= kCommandError;
        return;
    }
    switch (code) {
    case GetDescriptor:
        // Words in order: identity, flash size, page size, one plane, that plane's size, the lock
        // region count, then each region's size.
        m_results = {kFlashId, m_layout.flashSize(), m_layout.pageSize, 1, m_layout.flashSize(), m_layout.lockRegions};
        for (uint32_t region = 0; region < m_layout.lockRegions; ++region)
            m_results.push_back(m_layout.flashSize() / m_layout.lockRegions);
        break;
    case WritePage:
    case WritePageLock:
    case EraseWritePage:
    case EraseWritePageLock:
        writePage(argument, code == EraseWritePage || code == EraseWritePageLock,
            code == WritePageLock || code == EraseWritePageLock);
        break;
    case EraseAll:
        // A locked region keeps the whole flash from being erased.
        if (m_lockBits != 0) {
            m_status |= kLockError;
            break;
        }
        m_contents.fill(char(kErased));
        m_programmed = true;
        break;
    case SetLockBit:
        // The argument is a page number, turned into its lock region.
        m_lockBits |= 1u << regionOf(argument);
        break;
    case ClearLockBit:
        m_lockBits &= ~(1u << regionOf(argument));
        break;
    case GetLockBits:
        m_results = {m_lockBits};
        break;
    case SetGpnvm:
    case ClearGpnvm:
        // Only bits 0 and 1 exist; anything higher is a command error.
        if (argument >= kGpnvmBits) {
            m_status |= kCommandError;
            break;
        }
        m_gpnvm = code == SetGpnvm ? (m_gpnvm | 1u << argument) : (m_gpnvm & ~(1u << argument));
        break;
    case GetGpnvm:
        m_results = {m_gpnvm};
        break;
    default:
        m_status |= kCommandError;
        break;
    }
}

// Programming can only clear bits; an erase sets them all first. The latch is
// spent by the write.
void EmbeddedFlash::writePage(uint32_t page, bool erase, bool lock)
{
    // A refused write returns before the latch is reset, so the latched data stays for another
    // attempt.
    if (regionLocked(regionOf(page))) {
        m_status |= kLockError;
        return;
    }
    char *cells = m_contents.data() + qsizetype(page) * m_layout.pageSize;
    for (uint32_t k = 0; k < m_layout.pageSize; ++k)
        cells[k] = char((erase ? kErased : uint8_t(cells[k])) & uint8_t(m_latch[k]));
    if (int(page) == m_corruptPage)
        cells[m_layout.pageSize / 2] = char(cells[m_layout.pageSize / 2] ^ 0x01);
    m_latch.fill(char(kErased));
    if (lock)
        m_lockBits |= 1u << regionOf(page);
    m_programmed = true;
}

uint32_t EmbeddedFlash::regionOf(uint32_t page) const
{
    // Integer pages per region: with 256 pages in 16 regions, page 40 lies in region 2.
    return page / (m_layout.flashPages / m_layout.lockRegions);
}
