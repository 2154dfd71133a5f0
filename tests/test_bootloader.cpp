/*
 * Checks the simulated controller's boot path piece by piece. It covers XMODEM framing and its
 * CRC, and the boot-loader monitor's replies in binary and interactive mode. It then covers
 * transfers through the monitor into and out of memory, and the embedded flash controller's
 * command register with its latch, lock regions, general-purpose bits and descriptor. Further
 * tests cover a RAM routine that copies words, firmware images with their version marker, and the
 * controller session that hands the line to the boot loader on ":SAMBA#" and takes it back after a
 * reset or power cycle. Most cases feed bytes and compare the exact bytes answered, with time
 * passed as SimTime.
 */
#include "sim/bootloader.h"
#include "sim/controllersession.h"
#include "sim/embeddedflash.h"
#include "sim/firmwareimage.h"
#include "sim/portfactory.h"
#include "sim/processorlayout.h"
#include "sim/simulatedport.h"
#include "sim/xmodem.h"
#include "tests/support/casename.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray bytes(const char *text, qsizetype size)
{
    // The size is given explicitly, so embedded zero bytes stay in the array.
    return QByteArray(text, size);
}

// Everything the monitor answers to the input, in order.
QByteArray feed(BootLoader &monitor, QByteArrayView input)
{
    // Every event's reply is joined, so a test sees the exact wire bytes for one input, whether it
    // held one command or several.
    QByteArray out;
    for (const BootLoader::Event &event : monitor.receive(input))
        out += event.reply;
    return out;
}

QByteArray command(const char *format, uint32_t a, uint32_t b = 0)
{
    // Both values go to one printf format, and a format naming only one value ignores the second.
    return QString::asprintf(format, a, b).toLatin1();
}

// ---------------------------------------------------------------------------
// XMODEM framing.

TEST(Xmodem, CrcOfTheStandardCheckString)
{
    // The published check value of CRC-16/XMODEM.
    EXPECT_EQ(xmodem::crc16("123456789"), 0x31C3);
}

TEST(Xmodem, ShortBlockIsPaddedAndFramed)
{
    // An XMODEM block is 133 bytes: SOH, the block number, its complement (0xFF - 1 = 0xFE here),
    // 128 data bytes padded with zeros, then the CRC high byte and low byte.
    const QByteArray block = xmodem::block(1, "AB");
    ASSERT_EQ(block.size(), 133);
    EXPECT_EQ(block.left(5),
        bytes("\x01\x01\xFE"
              "AB",
            5));
    EXPECT_EQ(block.mid(5, 126), QByteArray(126, '\0'));
    QByteArray payload("AB");
    payload.resize(128, '\0');
    // The CRC covers the padded 128 bytes, not only the two bytes given.
    const uint16_t crc = xmodem::crc16(payload);
    EXPECT_EQ(uint8_t(block[131]), crc >> 8);
    EXPECT_EQ(uint8_t(block[132]), crc & 0xFF);
}

struct BlockCase
{
    const char *name;
    int corruptAt; // byte index to flip; -1 none
    int expectedNumber;
    bool accepted;
};

class XmodemBlockCheck : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(XmodemBlockCheck, AcceptsOnlyAnIntactBlockWithTheExpectedNumber)
{
    QByteArray block = xmodem::block(3, "payload");
    // XOR with 0x40 changes exactly one bit at the chosen index.
    if (GetParam().corruptAt >= 0)
        block[GetParam().corruptAt] = char(block[GetParam().corruptAt] ^ 0x40);
    // blockData gives an empty array for a block it rejects, which is what the accepted flag is
    // compared with.
    const QByteArray data = xmodem::blockData(block, GetParam().expectedNumber);
    EXPECT_EQ(!data.isEmpty(), GetParam().accepted);
    if (GetParam().accepted)
        EXPECT_TRUE(data.startsWith("payload"));
}

// Index 0 is the header byte, 2 the complement, 3 to 130 the data (so 10 is a data byte), and 131
// and 132 the CRC. 259 is 0x103, whose low byte 3 matches the number carried.
const BlockCase kBlockCases[] = {
    {"intact", -1, 3, true},
    {"block number 259 has the same low byte", -1, 259, true},
    {"other number expected", -1, 4, false},
    {"data byte changed", 10, 3, false},
    {"complement changed", 2, 3, false},
    {"crc changed", 132, 3, false},
    {"header not SOH", 0, 3, false},
};

INSTANTIATE_TEST_SUITE_P(Sim, XmodemBlockCheck, ::testing::ValuesIn(kBlockCases), ByCaseName());

// ---------------------------------------------------------------------------
// The monitor's answers, command by command, as the flash tool reads them.

struct MonitorCase
{
    const char *name;
    uint32_t chip;
    QByteArray input;
    QByteArray reply;
};

class MonitorReply : public ::testing::TestWithParam<MonitorCase>
{
};

TEST_P(MonitorReply, AnswersOnTheWire)
{
    // Each case gets a fresh flash and monitor, so no mode carries over from another case.
    EmbeddedFlash flash(processorLayout(GetParam().chip));
    BootLoader monitor(flash);
    EXPECT_EQ(feed(monitor, GetParam().input), GetParam().reply);
}

// Without "N#" the monitor is interactive: answers are text ending in "\n\r>". After "N#" a word
// read returns raw bytes, low byte first, and writes, go and a bare "#" get no answer. Lower-case
// o, h and w return one, two and four bytes whatever count follows. In the error case the first
// status read shows 3 and the second 1. "T#" returns to interactive mode. 0x20004000 is 16 KB past
// the RAM start, so on that part the write is dropped and the read gives zeros.
const MonitorCase kMonitorCases[] = {
    {"probe answers line feed and carriage return", kChipSam4s2b, "N#", "\n\r"},
    {"auto-baud bytes get the interactive prompt", kChipSam4s2b, "\x80\x80#", "\n\r>"},
    {"after the probe a bare hash gets nothing", kChipSam4s2b, "N##", "\n\r"},
    {"version in binary mode", kChipSam4s2b, "N#V#", "\n\rv2.1 simulated SAM-BA monitor\n\r"},
    {"version in interactive mode", kChipSam4s2b, "V#", "v2.1 simulated SAM-BA monitor\n\r\n\r>"},
    {"chip id of SAM4S2B, little-endian", kChipSam4s2b, "N#w400E0740,4#", bytes("\n\r\xE0\x07\x9B\x28", 6)},
    {"chip id of SAM4S4B", kChipSam4s4b, "N#w400E0740,4#", bytes("\n\r\xE0\x09\x9B\x28", 6)},
    {"chip id of SAM3N2B", kChipSam3n2b, "N#w400E0740,4#", bytes("\n\r\x60\x07\x49\x29", 6)},
    {"chip id extension is zero", kChipSam4s2b, "N#w400E0744,4#", bytes("\n\r\0\0\0\0", 6)},
    {"Cortex-M4 CPUID", kChipSam4s2b, "N#wE000ED00,4#", bytes("\n\r\x41\xC2\x0F\x41", 6)},
    {"Cortex-M3 CPUID", kChipSam3n2b, "N#wE000ED00,4#", bytes("\n\r\x30\xC2\x2F\x41", 6)},
    {"reset vector points into the ROM", kChipSam4s2b, "N#w4,4#", bytes("\n\r\x81\x00\x80\x00", 6)},
    {"stack vector is the top of a 64 KB RAM", kChipSam4s2b, "N#w0,4#", bytes("\n\r\x00\x00\x01\x20", 6)},
    {"stack vector is the top of a 16 KB RAM", kChipSam3n2b, "N#w0,4#", bytes("\n\r\x00\x40\x00\x20", 6)},
    {"word read in interactive mode", kChipSam4s2b, "w400E0740,4#", "\n\r0x289B07E0\n\r>"},
    {"word written and read back from RAM", kChipSam4s2b, "N#W20000010,CAFEF00D#w20000010,4#",
        bytes("\n\r\x0D\xF0\xFE\xCA", 6)},
    {"lower-case hex arguments", kChipSam4s2b, "N#W20000010,cafef00d#w20000010,4#", bytes("\n\r\x0D\xF0\xFE\xCA", 6)},
    {"byte and half-word access", kChipSam4s2b, "N#O20000001,AB#H20000002,1234#o20000001,4#h20000002,4#",
        bytes("\n\r\xAB\x34\x12", 5)},
    {"RAM ends at its size", kChipSam3n2b, "N#W20004000,11111111#w20004000,4#", bytes("\n\r\0\0\0\0", 6)},
    {"flash controller is ready", kChipSam4s2b, "N#w400E0A08,4#", bytes("\n\r\x01\0\0\0", 6)},
    {"command without the key is a command error, cleared by the read", kChipSam4s2b,
        "N#W400E0A04,00000005#w400E0A08,4#w400E0A08,4#", bytes("\n\r\x03\0\0\0\x01\0\0\0", 10)},
    {"receive asks for the first block", kChipSam4s2b, "N#S20001000,00000034#", "\n\rC"},
    {"back to interactive mode", kChipSam4s2b, "N#T#w400E0744,4#", "\n\r\n\r\n\r>\n\r0x00000000\n\r>"},
    {"write gets no answer in binary mode", kChipSam4s2b, "N#W20000000,1#G20000001#", "\n\r"},
};

INSTANTIATE_TEST_SUITE_P(Sim, MonitorReply, ::testing::ValuesIn(kMonitorCases), ByCaseName());

// ---------------------------------------------------------------------------
// XMODEM transfers through the monitor.

class MonitorTransfer : public ::testing::Test
{
protected:
    // The flash is declared before the monitor, so it already exists when the monitor is built on
    // it.
    EmbeddedFlash m_flash {processorLayout(kChipSam4s2b)};
    BootLoader m_monitor {m_flash};

    // Every transfer test starts in binary mode, so answers carry no prompt.
    void SetUp() override { ASSERT_EQ(feed(m_monitor, "N#"), "\n\r"); }
};

TEST_F(MonitorTransfer, ReceivedBlocksLandInRamUpToTheSize)
{
    // 130 bytes valued 1 to 130 match the size 0x82 given to "S": one full block and two bytes of
    // a second.
    QByteArray data(130, '\0');
    for (int k = 0; k < data.size(); ++k)
        data[k] = char(k + 1);
    // 'C' asks the sender for CRC blocks. Each good block gets ACK 0x06, and EOT 0x04 ends the
    // transfer with one more ACK.
    EXPECT_EQ(feed(m_monitor, "S20000100,00000082#"), "C");
    EXPECT_EQ(feed(m_monitor, xmodem::block(1, data.first(128))), "\x06");
    EXPECT_EQ(feed(m_monitor, xmodem::block(2, data.sliced(128))), "\x06");
    EXPECT_EQ(feed(m_monitor, "\x04"), "\x06");
    // Words read back low byte first, so bytes 01 02 03 04 give 0x04030201. At offset 128, bytes
    // 0x81 and 0x82 are followed by untouched zeros.
    EXPECT_EQ(m_monitor.readWord(0x20000100), 0x04030201u);
    EXPECT_EQ(m_monitor.readWord(0x20000180), 0x00008281u) << "the padding after the size is not written";
}

TEST_F(MonitorTransfer, DamagedBlockIsRefusedAndItsRepeatTaken)
{
    feed(m_monitor, "S20000000,00000080#");
    QByteArray damaged = xmodem::block(1, QByteArray(128, 'x'));
    damaged[40] = 'y';
    // A changed data byte breaks the CRC, so the block gets NAK 0x15 and RAM stays zero until the
    // intact repeat. 'x' is 0x78.
    EXPECT_EQ(feed(m_monitor, damaged), "\x15");
    EXPECT_EQ(m_monitor.readWord(0x20000000), 0u);
    EXPECT_EQ(feed(m_monitor, xmodem::block(1, QByteArray(128, 'x'))), "\x06");
    EXPECT_EQ(m_monitor.readWord(0x20000000), 0x78787878u);
}

TEST_F(MonitorTransfer, RepeatedBlockIsAcknowledgedOnce)
{
    feed(m_monitor, "S20000000,00000100#");
    feed(m_monitor, xmodem::block(1, QByteArray(128, 'a')));
    // The sender missed the ACK and sends block 1 again: acknowledged, not written twice.
    EXPECT_EQ(feed(m_monitor, xmodem::block(1, QByteArray(128, 'a'))), "\x06");
    EXPECT_EQ(feed(m_monitor, xmodem::block(2, QByteArray(128, 'b'))), "\x06");
    feed(m_monitor, "\x04");
    // Block 2 lands at offset 0x80, so 0x20000080 holds 'b', which is 0x62 in each byte.
    EXPECT_EQ(m_monitor.readWord(0x20000080), 0x62626262u);
}

TEST_F(MonitorTransfer, BlockArrivingInPiecesIsAssembled)
{
    feed(m_monitor, "S20000000,00000004#");
    const QByteArray block = xmodem::block(1, "\x11\x22\x33\x44");
    // The first 50 of the 133 bytes get no answer and are kept until the rest arrives.
    EXPECT_EQ(feed(m_monitor, block.first(50)), "");
    EXPECT_EQ(feed(m_monitor, block.sliced(50)), "\x06");
    // After EOT the monitor takes commands again within the same input, so the ACK and the word's
    // raw bytes come out together.
    EXPECT_EQ(feed(m_monitor, "\x04w20000000,4#"), bytes("\x06\x11\x22\x33\x44", 5));
}

TEST_F(MonitorTransfer, SentDataWaitsForTheStartAndRepeatsOnNak)
{
    feed(m_monitor, "W20000000,44332211#");
    // Nothing is sent until the receiver's 'C'. A NAK repeats the same block, and an ACK moves on
    // to EOT.
    EXPECT_EQ(feed(m_monitor, "R20000000,00000004#"), "");
    const QByteArray expected = xmodem::block(1, "\x11\x22\x33\x44");
    EXPECT_EQ(feed(m_monitor, "C"), expected);
    EXPECT_EQ(feed(m_monitor, "\x15"), expected);
    EXPECT_EQ(feed(m_monitor, "\x06"), "\x04");
    EXPECT_EQ(feed(m_monitor, "\x15"), "\x04") << "EOT repeats until acknowledged";
    EXPECT_EQ(feed(m_monitor, "\x06"), "");
    // In binary mode the word read gives four raw bytes without line ends.
    EXPECT_EQ(feed(m_monitor, "w20000000,4#"), bytes("\x11\x22\x33\x44", 4)) << "back to commands";
}

TEST_F(MonitorTransfer, SentDataSpansBlocks)
{
    // 0x100 bytes from the flash start make two 128-byte blocks, and the second is sent on the
    // first ACK.
    feed(m_monitor, "R00400000,00000100#");
    const QByteArray first = feed(m_monitor, "C");
    const QByteArray second = feed(m_monitor, "\x06");
    EXPECT_EQ(xmodem::blockData(first, 1), m_flash.contents().first(128));
    EXPECT_EQ(xmodem::blockData(second, 2), m_flash.contents().sliced(128, 128));
    EXPECT_EQ(feed(m_monitor, "\x06"), "\x04");
}

// ---------------------------------------------------------------------------
// The flash and its controller.

constexpr uint32_t kFcr = EmbeddedFlash::kControllerBase + 4;
// The status register reads 1 when ready, 3 with a command error and 5 with a lock error. Command
// results are read one word at a time from kFrr.
constexpr uint32_t kFsr = EmbeddedFlash::kControllerBase + 8;
constexpr uint32_t kFrr = EmbeddedFlash::kControllerBase + 12;

uint32_t fcr(uint8_t commandCode, uint32_t argument)
{
    // The key 0x5A goes in the top byte, the page or bit number from bit 8, and the command code
    // in the low byte. For example, fcr(0x3, 7) is 0x5A000703.
    return 0x5A000000u | argument << 8 | commandCode;
}

void fillLatch(EmbeddedFlash &flash, uint32_t page, uint8_t value)
{
    // The latch is addressed through flash addresses: page times page size, counted from kBase.
    const uint32_t base = EmbeddedFlash::kBase + page * flash.layout().pageSize;
    for (uint32_t k = 0; k < flash.layout().pageSize; ++k)
        flash.writeLatch(base + k, value);
}

uint8_t pageByte(const EmbeddedFlash &flash, uint32_t page, uint32_t offset = 0)
{
    // The index runs into the whole flash image: page 7, byte 511 on a 512-byte page is offset
    // 4095.
    return uint8_t(flash.contents()[qsizetype(page * flash.layout().pageSize + offset)]);
}

TEST(FlashController, EraseWritePageStoresTheLatchAndSpendsIt)
{
    EmbeddedFlash flash(processorLayout(kChipSam4s2b));
    fillLatch(flash, 7, 0x5C);
    // Code 0x3 erases page 7 and writes the latch into it. Untouched flash reads 0xFF.
    flash.writeRegister(kFcr, fcr(0x3, 7));
    EXPECT_EQ(flash.readRegister(kFsr), 1u);
    EXPECT_EQ(pageByte(flash, 7), 0x5C);
    EXPECT_EQ(pageByte(flash, 7, 511), 0x5C);
    EXPECT_EQ(pageByte(flash, 8), 0xFF) << "the next page is untouched";
    // A second erase-write on page 9 finds the latch spent and leaves only erased bytes.
    flash.writeRegister(kFcr, fcr(0x3, 9));
    EXPECT_EQ(pageByte(flash, 9), 0xFF) << "the latch was spent by the first write";
    EXPECT_TRUE(flash.programmed());
}

TEST(FlashController, WritePageWithoutEraseOnlyClearsBits)
{
    EmbeddedFlash flash(processorLayout(kChipSam4s2b));
    fillLatch(flash, 2, 0xF0);
    flash.writeRegister(kFcr, fcr(0x3, 2));
    fillLatch(flash, 2, 0x3C);
    // Code 0x1 writes without erasing, so bits only go from 1 to 0: 0xF0 AND 0x3C is 0x30.
    flash.writeRegister(kFcr, fcr(0x1, 2));
    EXPECT_EQ(pageByte(flash, 2), 0x30);
}

TEST(FlashController, LockedRegionRefusesPageWritesAndEraseAll)
{
    EmbeddedFlash flash(processorLayout(kChipSam4s2b)); // 16 regions of 16 pages
    flash.load("firmware");
    // With 16 pages per region, page 20 is in region 1 (20 / 16 = 1), and so are pages 16 and 31
    // used below.
    flash.writeRegister(kFcr, fcr(0x8, 20)); // lock the region of page 20
    EXPECT_TRUE(flash.regionLocked(1));
    // Code 0xA puts the lock bits in kFrr, where 0x2 is bit 1, that is region 1.
    flash.writeRegister(kFcr, fcr(0xA, 0));
    EXPECT_EQ(flash.readRegister(kFrr), 0x2u);

    fillLatch(flash, 16, 0x00);
    flash.writeRegister(kFcr, fcr(0x3, 16));
    EXPECT_EQ(flash.readRegister(kFsr), 0x5u) << "ready with a lock error";
    EXPECT_EQ(pageByte(flash, 16), 0xFF);

    // Code 0x5 erases the whole flash, which is refused here because region 1 is locked.
    flash.writeRegister(kFcr, fcr(0x5, 0));
    EXPECT_EQ(flash.readRegister(kFsr), 0x5u);
    EXPECT_TRUE(flash.contents().startsWith("firmware")) << "nothing erased while a region is locked";

    flash.writeRegister(kFcr, fcr(0x9, 31)); // unlock by any page of the region
    flash.writeRegister(kFcr, fcr(0x5, 0));
    EXPECT_EQ(flash.readRegister(kFsr), 0x1u);
    // Once region 1 is unlocked, the erase leaves 128 KB of 0xFF.
    EXPECT_EQ(flash.contents(), QByteArray(128 * 1024, char(0xFF)));
}

struct GpnvmCase
{
    const char *name;
    std::vector<uint32_t> commands;
    uint32_t fsr;
    uint32_t bits; // GPNVM bits read after the commands
};

class FlashGpnvm : public ::testing::TestWithParam<GpnvmCase>
{
};

TEST_P(FlashGpnvm, BitsFollowTheCommands)
{
    EmbeddedFlash flash(processorLayout(kChipSam3n2b));
    // Starting from a clear boot bit means each case's bits come only from its own commands.
    flash.setBootFromFlash(false);
    for (uint32_t value : GetParam().commands)
        flash.writeRegister(kFcr, value);
    EXPECT_EQ(flash.readRegister(kFsr), GetParam().fsr);
    // Code 0xD puts the general-purpose bits in kFrr. As the cases show, bit 1 is the
    // boot-from-flash flag and bit 0 the security bit.
    flash.writeRegister(kFcr, fcr(0xD, 0));
    EXPECT_EQ(flash.readRegister(kFrr), GetParam().bits);
    EXPECT_EQ(flash.bootFromFlash(), (GetParam().bits & 0x2) != 0);
}

// Code 0xB sets a bit and 0xC clears one. Status 0x3 marks the three command errors: bit 2 is
// outside this part, key 0x12 is not 0x5A, and code 0x7 is unknown.
const GpnvmCase kGpnvmCases[] = {
    {"boot from ROM", {}, 0x1, 0x0},
    {"set boot from flash", {fcr(0xB, 1)}, 0x1, 0x2},
    {"set then clear the boot bit", {fcr(0xB, 1), fcr(0xC, 1)}, 0x1, 0x0},
    {"security bit", {fcr(0xB, 0)}, 0x1, 0x1},
    {"bit 2 does not exist", {fcr(0xB, 2)}, 0x3, 0x0},
    {"wrong key", {0x12000000u | 1u << 8 | 0xB}, 0x3, 0x0},
    {"unknown command", {fcr(0x7, 0)}, 0x3, 0x0},
};

INSTANTIATE_TEST_SUITE_P(Sim, FlashGpnvm, ::testing::ValuesIn(kGpnvmCases), ByCaseName());

TEST(FlashController, PageBeyondTheFlashIsACommandError)
{
    // The 512 pages are numbered 0 to 511, so page 512 is one past the end.
    EmbeddedFlash flash(processorLayout(kChipSam3n2b)); // 512 pages
    flash.writeRegister(kFcr, fcr(0x3, 512));
    EXPECT_EQ(flash.readRegister(kFsr), 0x3u);
    EXPECT_FALSE(flash.programmed());
}

TEST(FlashController, DescriptorGivesSizesOfEachProcessor)
{
    struct Expected
    {
        uint32_t chip, size, page, regions;
    };
    for (const Expected e : {Expected {kChipSam3n2b, 128 * 1024, 256, 8}, Expected {kChipSam4s2b, 128 * 1024, 512, 16},
             Expected {kChipSam4s4b, 256 * 1024, 512, 16}}) {
        EmbeddedFlash flash(processorLayout(e.chip));
        // Code 0x0 queues the descriptor, and each kFrr read gives its next word. The read after
        // the six shown gives the first lock region's size, for example 128 KB / 16 = 8 KB.
        flash.writeRegister(kFcr, fcr(0x0, 0));
        std::vector<uint32_t> words;
        for (int k = 0; k < 6; ++k)
            words.push_back(flash.readRegister(kFrr));
        EXPECT_EQ(words, (std::vector<uint32_t> {0x00150000, e.size, e.page, 1, e.size, e.regions})) << e.chip;
        EXPECT_EQ(flash.readRegister(kFrr), e.size / e.regions) << "first lock region's size";
    }
}

TEST(FlashController, CorruptPageKeepsOneWrongBit)
{
    // The extra argument 3 goes with page 3 being the one left with a wrong bit, while page 2,
    // written the same way, comes out exact.
    EmbeddedFlash flash(processorLayout(kChipSam4s2b), 3);
    for (uint32_t page : {2u, 3u}) {
        fillLatch(flash, page, 0x00);
        flash.writeRegister(kFcr, fcr(0x3, page));
    }
    EXPECT_EQ(flash.contents().sliced(2 * 512, 512), QByteArray(512, '\0'));
    QByteArray expected(512, '\0');
    // Only byte 256 of page 3 keeps a set bit; every other byte reads zero like page 2.
    expected[256] = 0x01;
    EXPECT_EQ(flash.contents().sliced(3 * 512, 512), expected);
}

// ---------------------------------------------------------------------------
// A page written and read back the way the flash tool does it: the word-copy
// routine is loaded into RAM with its parameters after its code, and started
// through a vector.

class WordCopy : public ::testing::Test
{
protected:
    // The parameters sit after the routine's code: stack at +0x20, entry at +0x24, destination at
    // +0x28, source at +0x2C and word count at +0x30. The buffer starts at +0x34, right after
    // them.
    static constexpr uint32_t kApplet = 0x20001000;
    static constexpr uint32_t kBuffer = 0x20001034;

    EmbeddedFlash m_flash {processorLayout(kChipSam4s2b)};
    BootLoader m_monitor {m_flash};

    void SetUp() override
    {
        feed(m_monitor, "N#");
        // 128 words make one 512-byte page.
        feed(m_monitor, command("W%08X,%08X#", kApplet + 0x30, 512 / 4)); // words
        feed(m_monitor, command("W%08X,%08X#", kApplet + 0x20, 0x20010000)); // stack
    }

    void run(uint32_t destination, uint32_t source)
    {
        feed(m_monitor, command("W%08X,%08X#", kApplet + 0x28, destination));
        feed(m_monitor, command("W%08X,%08X#", kApplet + 0x2C, source));
        // The entry's low bit is set for Thumb code, giving kApplet + 1.
        feed(m_monitor, command("W%08X,%08X#", kApplet + 0x24, kApplet + 1)); // entry, Thumb
        // Go at +0x20 starts the routine through the stack and entry words there, which act as a
        // small vector table.
        feed(m_monitor, command("G%08X#", kApplet + 0x20));
    }
};

TEST_F(WordCopy, CopiesTheBufferIntoTheLatchForTheEraseWriteCommand)
{
    // Word k holds 0xA0000000 | k, so the last word, at offset 508 (0x1FC), is 0xA00001FC.
    for (uint32_t k = 0; k < 512; k += 4)
        feed(m_monitor, command("W%08X,%08X#", kBuffer + k, 0xA0000000 | k));
    // Page 5 starts at 0x00400000 + 5 * 512 = 0x00400A00. The copy fills only the latch, which
    // stays invisible until the flash command.
    run(0x00400000 + 5 * 512, kBuffer);
    EXPECT_EQ(m_monitor.readWord(0x00400000 + 5 * 512), 0xFFFFFFFFu) << "nothing written before the command";
    feed(m_monitor, command("W%08X,%08X#", kFcr, fcr(0x3, 5)));
    EXPECT_EQ(m_monitor.readWord(0x00400000 + 5 * 512), 0xA0000000u);
    EXPECT_EQ(m_monitor.readWord(0x00400000 + 5 * 512 + 508), 0xA00001FCu);
}

TEST_F(WordCopy, CopiesAFlashPageIntoRamForReading)
{
    m_flash.load(firmwareimage::make(321, 4096));
    // The source is flash page 1, offsets 512 to 1023, copied into the RAM buffer.
    run(kBuffer, 0x00400000 + 512);
    // The read waits for 'C', and its first block must equal the first 128 bytes copied.
    EXPECT_EQ(feed(m_monitor, command("R%08X,%08X#", kBuffer, 128)), "");
    EXPECT_EQ(xmodem::blockData(feed(m_monitor, "C"), 1), m_flash.contents().sliced(512, 128));
}

TEST_F(WordCopy, StartedAtItsEntryDirectly)
{
    feed(m_monitor, command("W%08X,%08X#", kBuffer, 0x12345678));
    feed(m_monitor, command("W%08X,%08X#", kApplet + 0x28, 0x20002000));
    feed(m_monitor, command("W%08X,%08X#", kApplet + 0x2C, kBuffer));
    // The word count of 128 from SetUp still holds, but only the first copied word is checked.
    feed(m_monitor, command("G%08X#", kApplet + 1));
    EXPECT_EQ(m_monitor.readWord(0x20002000), 0x12345678u);
}

// ---------------------------------------------------------------------------
// Firmware images.

TEST(FirmwareImage, MadeImageCarriesItsVersion)
{
    struct Case
    {
        int16_t version;
        qsizetype size;
    };
    // A negative version, the largest int16 and small images all keep their version through make
    // and versionOf.
    for (const Case c : {Case {250, 128 * 1024}, Case {-5, 512}, Case {32767, 0x106}}) {
        const QByteArray image = firmwareimage::make(c.version, c.size);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(firmwareimage::versionOf(image), c.version) << c.version;
    }
}

struct VersionCase
{
    const char *name;
    QByteArray image;
    std::optional<int16_t> version;
};

class FirmwareImageVersion : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(FirmwareImageVersion, IsReadAfterTheFirstMarker)
{
    EXPECT_EQ(firmwareimage::versionOf(GetParam().image), GetParam().version);
}

// The two bytes after "KVFW" are the version, low byte first: 0x2C 0x01 is 0x012C, which is 300,
// and 0xFE 0xFF is -2. A made image of 0x105 bytes carries no version, one byte short of the
// 0x106-byte image above that does.
const VersionCase kVersionCases[] = {
    {"marker at the start", bytes("KVFW\x2C\x01", 6), 300},
    {"marker anywhere", bytes("\xFF\x00xyzKVFW\xFA\x00\xFF", 12), 250},
    {"negative version", bytes("KVFW\xFE\xFF", 6), -2},
    {"first marker counts", bytes("KVFW\x01\x00KVFW\x02\x00", 12), 1},
    {"no marker", bytes("KVF\x01\x00", 5), std::nullopt},
    {"marker without its version", bytes("abKVFW\x01", 7), std::nullopt},
    {"image too short for the marker", firmwareimage::make(100, 0x105), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Sim, FirmwareImageVersion, ::testing::ValuesIn(kVersionCases), ByCaseName());

// ---------------------------------------------------------------------------
// The controller's line: the boot loader takes over on ":SAMBA#" and gives
// the line back after a reset or a power cycle.

QByteArray answers(ControllerSession &session, QByteArrayView input, SimTime now, int rate = 0)
{
    QByteArray out;
    // Only the delivered bytes are compared here, not their due times.
    for (const Delivery &delivery : session.receive(input, now, rate).deliveries)
        out += delivery.bytes;
    return out;
}

// Erases the flash and writes these 512 bytes into its first page, then
// optionally sets the boot flag, all through boot loader commands.
void flashPageThroughBootLoader(ControllerSession &session, const QByteArray &page, bool bootFlag, SimTime now)
{
    // As monitor commands these are fcr(0x5, 0), which erases all, then word writes filling page
    // 0's latch, then fcr(0x3, 0), which writes the page. fcr(0xB, 1) sets the boot-from-flash
    // bit.
    QByteArray input = "W400E0A04,5A000005#";
    for (int k = 0; k < 512; k += 4) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b)
            word |= uint32_t(uint8_t(page[k + b])) << (8 * b);
        input += command("W%08X,%08X#", 0x00400000 + k, word);
    }
    input += "W400E0A04,5A000003#";
    if (bootFlag)
        input += "W400E0A04,5A00010B#";
    session.receive(input, now);
}

// The same with an image of this version.
void flashThroughBootLoader(ControllerSession &session, int16_t version, bool bootFlag, SimTime now)
{
    flashPageThroughBootLoader(session, firmwareimage::make(version, 512), bootFlag, now);
}

SimOptions quickRestart()
{
    SimOptions options;
    // With no silence after a restart, the restarted controller can be asked at once.
    options.restartSilence = 0ms;
    return options;
}

struct LineCase
{
    const char *name;
    SimOptions options;
    QByteArray input;
    QByteArray reply;
};

class BootLoaderOnTheLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(BootLoaderOnTheLine, Answers)
{
    ControllerSession session(GetParam().options);
    EXPECT_EQ(answers(session, GetParam().input, SimTime {0}), GetParam().reply);
}

SimOptions silentBootLoader()
{
    SimOptions options;
    options.bootLoaderSilent = true;
    return options;
}

// ":SAMBA#" gets no answer and hands the line to the boot loader. After it, controller commands go
// unanswered and "N#" gets "\n\r". Before the switch, "N#" is ignored as noise.
const LineCase kLineCases[] = {
    {"controller answers before", {}, ":S#", "!S00000000#"},
    {"probe after the switch", {}, ":SAMBA#N#", "\n\r"},
    {"switch gets no answer", {}, ":SAMBA#", ""},
    {"controller protocol is not answered any more", {}, ":SAMBA#N#:S#:R01#", "\n\r"},
    {"chip id through the controller's line", {}, ":SAMBA#N#w400E0740,4#", bytes("\n\r\xE0\x07\x9B\x28", 6)},
    {"silent boot loader fault", silentBootLoader(), ":SAMBA#N#N#", ""},
    {"probe before the switch is noise", {}, "N#:S#", "!S00000000#"},
};

INSTANTIATE_TEST_SUITE_P(Sim, BootLoaderOnTheLine, ::testing::ValuesIn(kLineCases), ByCaseName());

struct RateCase
{
    const char *name;
    int rate;
    QByteArray reply;
};

class BootLoaderLineRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(BootLoaderLineRate, ProbeIsHeardOnlyAt115200)
{
    ControllerSession session {SimOptions {}};
    // The switch is sent at 9600 baud. The probe is heard only at 115200, or at rate 0 when no
    // rate is known.
    session.receive(":SAMBA#", SimTime {0}, 9600);
    EXPECT_EQ(answers(session, "N#", SimTime {0}, GetParam().rate), GetParam().reply);
}

const RateCase kRateCases[] = {
    {"115200 baud", 115200, "\n\r"},
    {"still at 9600 baud", 9600, ""},
    {"57600 baud", 57600, ""},
    {"rate not known (a terminal)", 0, "\n\r"},
};

INSTANTIATE_TEST_SUITE_P(Sim, BootLoaderLineRate, ::testing::ValuesIn(kRateCases), ByCaseName());

TEST(BootLoaderSession, SwitchClearsTheBootFlag)
{
    ControllerSession session {SimOptions {}};
    EXPECT_TRUE(session.flash().bootFromFlash());
    // The switch itself clears the boot flag, so a reset without reflashing stays in the boot
    // loader.
    session.receive(":SAMBA#", SimTime {0});
    EXPECT_FALSE(session.flash().bootFromFlash());
    EXPECT_EQ(session.personality(SimTime {0}), ControllerSession::Personality::BootLoader);
}

TEST(BootLoaderSession, ResetStartsTheNewImageWithFactoryRegisters)
{
    ControllerSession session(quickRestart());
    // Register 01 is changed first, so the read after the reset can show that factory values came
    // back.
    EXPECT_EQ(answers(session, ":W01000000AA#", SimTime {0}), "!W01000000AA#");
    session.receive(":SP#:SAMBA#N#", SimTime {0});
    flashThroughBootLoader(session, 250, true, SimTime {0});
    // This write acts as the reset here. It gets no answer, and the session is the controller
    // again, now with version 250.
    EXPECT_EQ(answers(session, "W400E1400,A500000D#", SimTime {0}), "");
    EXPECT_EQ(session.personality(SimTime {0}), ControllerSession::Personality::Controller);
    EXPECT_EQ(session.firmwareVersion(), 250);
    // 250 is 0xFA, which is shown low byte first after the index.
    EXPECT_EQ(answers(session, ":U04#", 1ms), "!U04FA000000#");
    EXPECT_EQ(answers(session, ":R01#", 1ms), "!R012AD00010#") << "the stored configuration was erased";
    EXPECT_EQ(answers(session, ":S#", 1ms), "!S00030000#") << "software reset";
}

TEST(BootLoaderSession, ResetWithoutTheBootFlagStaysInTheBootLoader)
{
    ControllerSession session(quickRestart());
    session.receive(":SAMBA#N#", SimTime {0});
    flashThroughBootLoader(session, 250, false, SimTime {0});
    session.receive("WE000ED0C,05FA0004#", SimTime {0});
    EXPECT_EQ(session.personality(SimTime {0}), ControllerSession::Personality::BootLoader);
    // A restart in the boot loader begins interactive again, so the next input gets a prompt.
    EXPECT_EQ(answers(session, ":S#", 1ms), "\n\r>") << "a new boot loader, interactive again";
    EXPECT_EQ(answers(session, "N#", 1ms), "\n\r");
}

// A processor starts its program through the vector table at the start of
// the flash; with anything else there it would fault at once. The simulated
// one stays in its boot loader instead, ready to be flashed again.
struct StartCase
{
    const char *name;
    uint32_t stack;
    uint32_t reset;
    ControllerSession::Personality after;
};

class ProgramStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(ProgramStart, OnlyAVectorTableIsStarted)
{
    QByteArray page = firmwareimage::make(250, 512);
    // Bytes 0 to 3 take the stack word and bytes 4 to 7 the reset word, low byte first, over the
    // start of the made image.
    for (int k = 0; k < 4; ++k) {
        page[k] = char(GetParam().stack >> (8 * k));
        page[4 + k] = char(GetParam().reset >> (8 * k));
    }
    ControllerSession session(quickRestart());
    session.receive(":SAMBA#N#", SimTime {0});
    flashPageThroughBootLoader(session, page, true, SimTime {0});
    session.receive("W400E1400,A500000D#", SimTime {0});
    EXPECT_EQ(session.personality(SimTime {0}), GetParam().after);
}

// Accepted cases have an aligned stack no higher than 0x20010000 and an odd reset address inside
// the flash. Refused cases have a stack 4 bytes past that top, or one at an address ending in
// 0x402, which is unaligned. An even reset address, one past the flash or one in the ROM is
// refused as well.
const StartCase kStartCases[] = {
    {"stack at the top of the SRAM", 0x20010000, 0x00400009, ControllerSession::Personality::Controller},
    {"stack below the top", 0x20000400, 0x004001FF, ControllerSession::Personality::Controller},
    {"text where the table belongs", 0x622F2123, 0x0A68732F, ControllerSession::Personality::BootLoader},
    {"stack past the SRAM", 0x20010004, 0x00400009, ControllerSession::Personality::BootLoader},
    {"stack not aligned", 0x20000402, 0x00400009, ControllerSession::Personality::BootLoader},
    {"reset handler even", 0x20010000, 0x00400008, ControllerSession::Personality::BootLoader},
    {"reset handler past the flash", 0x20010000, 0x00440001, ControllerSession::Personality::BootLoader},
    {"reset handler in the ROM", 0x20010000, 0x00800081, ControllerSession::Personality::BootLoader},
};

INSTANTIATE_TEST_SUITE_P(Sim, ProgramStart, ::testing::ValuesIn(kStartCases), ByCaseName());

TEST(ProgramStart, SimulatorImagesStartOnEveryProcessor)
{
    for (const uint32_t chip : {kChipSam3n2b, kChipSam4s2b, kChipSam4s4b}) {
        for (const qsizetype size : {10, 512, 40000}) {
            EmbeddedFlash flash(processorLayout(chip));
            // A blank flash reads 0xFF and holds nothing startable.
            EXPECT_FALSE(flash.holdsStartableProgram()) << "blank";
            flash.load(firmwareimage::make(250, size));
            // Even a 10-byte image starts, so what make writes first already forms a valid vector
            // table.
            EXPECT_TRUE(flash.holdsStartableProgram()) << std::hex << chip << " " << std::dec << size;
        }
    }
}

struct PowerCycleCase
{
    const char *name;
    bool option;
    bool bootFlag;
    SimTime askedAt; // after the flashing at 0
    QByteArray reply; // to ":U04#"
};

class BootLoaderPowerCycle : public ::testing::TestWithParam<PowerCycleCase>
{
};

TEST_P(BootLoaderPowerCycle, ControllerAnswersOnlyAfterTheQuietTime)
{
    SimOptions options = quickRestart();
    options.powerCycleAfterFlash = GetParam().option;
    ControllerSession session(options);
    session.receive(":SAMBA#N#", SimTime {0});
    flashThroughBootLoader(session, 260, GetParam().bootFlag, SimTime {0});
    EXPECT_EQ(answers(session, ":U04#", GetParam().askedAt), GetParam().reply);
}

// The quiet time is 200 ms, so at 199 ms the boot loader is still there. Version 260 is 0x0104,
// answered as 04 01. Without the option nothing restarts even after 60 s. With the boot flag
// clear, the power cycle brings back the interactive boot loader.
const PowerCycleCase kPowerCycleCases[] = {
    {"new firmware after the quiet time", true, true, 200ms, "!U0404010000#"},
    {"still the boot loader within the quiet time", true, true, 199ms, ""},
    {"no power cycle without the option", false, true, 60s, ""},
    {"boot flag clear comes back in the boot loader", true, false, 200ms, "\n\r>"},
};

INSTANTIATE_TEST_SUITE_P(Sim, BootLoaderPowerCycle, ::testing::ValuesIn(kPowerCycleCases), ByCaseName());

// The tool probes for the restarted controller with ":S#" every tick; the
// boot loader leaves those unanswered, and the user does not wait for them.
TEST(BootLoaderSession, ProbesForTheControllerDoNotPostponeThePowerCycle)
{
    SimOptions options = quickRestart();
    options.powerCycleAfterFlash = true;
    ControllerSession session(options);
    session.receive(":SAMBA#N#", SimTime {0});
    flashThroughBootLoader(session, 260, true, SimTime {0});
    // Probes at 80 and 160 ms are dropped without moving the 200 ms quiet time, which still counts
    // from the flashing at 0.
    EXPECT_EQ(answers(session, ":S#", 80ms), "");
    EXPECT_EQ(answers(session, ":S#", 160ms), "");
    EXPECT_EQ(answers(session, ":U04#", 200ms), "!U0404010000#");
}

TEST(BootLoaderSession, TransferLeftHangingIsGivenUpAfterTwoSeconds)
{
    ControllerSession session {SimOptions {}};
    EXPECT_EQ(answers(session, ":SAMBA#N#S20000000,00000080#", SimTime {0}), "\n\rC");
    // The transfer started at 0 is given up at 2 s. Bytes at 1 s and 1.9 s are not blocks and do
    // not extend it.
    EXPECT_EQ(answers(session, "N#", 1s), "") << "still waiting for the first block";
    EXPECT_EQ(answers(session, "N#", 1900ms), "") << "stray bytes do not keep it waiting longer";
    // At 2 s, auto-baud bytes and a probe are answered as by a fresh monitor.
    EXPECT_EQ(answers(session, "\x80\x80#N#", 2s), "\n\r") << "a new flash tool is heard";
}

TEST(BootLoaderSession, TransferThatMovesOnIsNotGivenUp)
{
    ControllerSession session {SimOptions {}};
    session.receive(":SAMBA#N#S20000000,00000100#", SimTime {0});
    // A good block at 1.5 s restarts the two seconds, so block 2 at 3 s is still taken.
    EXPECT_EQ(answers(session, xmodem::block(1, QByteArray(128, 'a')), 1500ms), "\x06");
    EXPECT_EQ(answers(session, xmodem::block(2, QByteArray(128, 'b')), 3s), "\x06");
}

// The port the tool offers as "SIMULATOR" switches itself off and on after
// flashing, as its user cannot.
TEST(BootLoaderSession, ToolsSimulatorPowerCyclesItself)
{
    const std::unique_ptr<SerialPort> port = createPort(QString::fromLatin1(kSimulatorPortName));
    auto *simulator = qobject_cast<SimulatedPort *>(port.get());
    ASSERT_NE(simulator, nullptr);
    ASSERT_TRUE(port->open(QString::fromLatin1(kSimulatorPortName), 115200).ok());
    port->write(":SAMBA#N#");
    // The vector table written is stack 0x20010000 and reset 0x00400201, an odd address inside the
    // flash. A page write and the boot flag follow.
    port->write("W400E0A04,5A000005#W00400000,20010000#W00400004,00400201#W400E0A04,5A000003#W400E0A04,5A00010B#");
    // One second later the port has power-cycled itself into the controller, with no reset command
    // sent.
    EXPECT_EQ(simulator->session().personality(simulator->now() + 1s), ControllerSession::Personality::Controller);
}

TEST(BootLoaderSession, PacedLineTakesTheTimeOfItsBytes)
{
    SimOptions options;
    options.baud = 9600;
    ControllerSession session(options);
    session.receive(":SAMBA#", SimTime {0});
    // With the rate argument left at 0, the single delivery's due time comes from the pacing
    // alone: 4 × 87 = 348 us after time 0.
    const SessionOutput out = session.receive("N#", SimTime {0});
    ASSERT_EQ(out.deliveries.size(), 1u);
    // Two characters in and two out at 115200 baud, 87 us each.
    EXPECT_EQ(out.deliveries[0].due, SimTime {4 * 87});
    EXPECT_EQ(out.commands.size(), 1u);
    EXPECT_EQ(out.commands[0].command, "N#");
}

} // namespace
