#include "sim/bootloader.h"

#include "sim/xmodem.h"

namespace {

constexpr uint32_t kRomBase = 0x00800000;
constexpr uint32_t kRomSize = 0x00400000;
constexpr uint32_t kRamBase = 0x20000000;
constexpr uint32_t kChipId = 0x400E0740;
constexpr uint32_t kChipIdExtension = 0x400E0744;
constexpr uint32_t kCpuId = 0xE000ED00;
constexpr uint32_t kAircr = 0xE000ED0C;
constexpr uint32_t kResetControl = 0x400E1400;

// The ROM's vector table: the stack at the top of the RAM, the entry point in
// the ROM (Thumb bit set). The flash tool recognises a Cortex-M4 SAM by a
// reset vector that points into the ROM.
constexpr uint32_t kRomEntry = kRomBase + 0x81;

// Where the word-copy routine the flash tool loads keeps its parameters,
// counted from its entry point.
constexpr uint32_t kCopyDestination = 0x28;
constexpr uint32_t kCopySource = 0x2C;
constexpr uint32_t kCopyWords = 0x30;

constexpr int kMaxCommandText = 32;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isCommandLetter(char c)
{
    return QByteArrayView("NTVwhoWHOSRG").contains(c);
}

QByteArray littleEndian(uint32_t value, int bytes)
{
    QByteArray out;
    for (int k = 0; k < bytes; ++k)
        out += char((value >> (8 * k)) & 0xFF);
    return out;
}

} // namespace

BootLoader::BootLoader(EmbeddedFlash &flash)
    : m_flash(flash)
    , m_layout(flash.layout())
    , m_ram(qsizetype(m_layout.sramSize), '\0')
{ }

std::vector<BootLoader::Event> BootLoader::receive(QByteArrayView bytes)
{
    std::vector<Event> events;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        Event event;
        event.consumed = i + 1;
        switch (m_state) {
        case State::Command:
            takeCommandByte(bytes[i], event);
            break;
        case State::ReceivingData:
            takeReceivedByte(bytes[i], event);
            break;
        case State::SendingData:
        case State::SendingEnd:
            takeSendingByte(bytes[i], event);
            break;
        }
        const bool reset = event.reset;
        if (!event.reply.isEmpty() || !event.command.isEmpty() || reset)
            events.push_back(std::move(event));
        if (reset)
            break;
    }
    return events;
}

void BootLoader::abandonTransfer()
{
    m_state = State::Command;
    m_pending.clear();
    m_blockOut = false;
}

// The monitor is lenient, as the ROM is: a letter starts a command, hex
// digits build its arguments, ',' moves to the second one, anything else is
// skipped, and '#' runs what was given.
void BootLoader::takeCommandByte(char c, Event &event)
{
    if (m_text.size() < kMaxCommandText && c >= ' ' && c <= '~')
        m_text += c;
    if (c == '#') {
        execute(event);
        event.command = std::exchange(m_text, {});
        m_letter = 0;
        m_arguments[0] = m_arguments[1] = 0;
        m_argument = 0;
        return;
    }
    if (isCommandLetter(c)) {
        m_letter = c;
        m_arguments[0] = m_arguments[1] = 0;
        m_argument = 0;
        return;
    }
    if (c == ',') {
        m_argument = 1;
        return;
    }
    if (const int digit = hexDigit(c); digit >= 0)
        m_arguments[m_argument] = m_arguments[m_argument] << 4 | uint32_t(digit);
}

QByteArray BootLoader::prompt() const
{
    return m_binary ? QByteArray() : QByteArrayLiteral("\n\r>");
}

void BootLoader::execute(Event &event)
{
    const uint32_t address = m_arguments[0];
    const uint32_t value = m_arguments[1];
    auto readAnswer = [&](uint32_t read, int bytes) {
        if (m_binary)
            return littleEndian(read, bytes);
        return "\n\r0x" + QByteArray::number(read, 16).rightJustified(2 * bytes, '0').toUpper() + prompt();
    };
    switch (m_letter) {
    case 'N':
        m_binary = true;
        event.reply = "\n\r";
        return;
    case 'T':
        m_binary = false;
        event.reply = "\n\r" + prompt();
        return;
    case 'V':
        event.reply = QByteArray(kVersion) + "\n\r" + prompt();
        return;
    case 'w':
        event.reply = readAnswer(readWord(address), 4);
        return;
    case 'h':
        event.reply = readAnswer(readByte(address) | uint32_t(readByte(address + 1)) << 8, 2);
        return;
    case 'o':
        event.reply = readAnswer(readByte(address), 1);
        return;
    case 'W':
        writeWord(address, value, &event.reset);
        break;
    case 'H':
        writeByte(address, uint8_t(value));
        writeByte(address + 1, uint8_t(value >> 8));
        break;
    case 'O':
        writeByte(address, uint8_t(value));
        break;
    case 'S':
        if (value == 0) // nothing to receive; also what ":S#" from the tool amounts to
            break;
        m_state = State::ReceivingData;
        m_address = address;
        m_remaining = value;
        m_block = 1;
        m_pending.clear();
        event.reply = QByteArray(1, xmodem::kStart);
        return;
    case 'R':
        if (value == 0)
            break;
        m_state = State::SendingData;
        m_address = address;
        m_remaining = value;
        m_sent = 0;
        m_block = 1;
        m_blockOut = false;
        return;
    case 'G':
        run(address);
        break;
    default:
        break;
    }
    event.reply = prompt();
}

// Receiving: blocks of 133 bytes, each answered ACK when good (a repeat of
// the last block is acknowledged and dropped) or NAK; EOT ends the transfer,
// CAN aborts it. Padding beyond SIZE is not written.
void BootLoader::takeReceivedByte(char c, Event &event)
{
    if (m_pending.isEmpty()) {
        if (c == xmodem::kEot || c == xmodem::kCan) {
            m_state = State::Command;
            if (c == xmodem::kEot)
                event.reply = QByteArray(1, xmodem::kAck);
            return;
        }
        if (c != xmodem::kSoh)
            return;
    }
    m_pending += c;
    if (m_pending.size() < xmodem::kBlockSize)
        return;
    const QByteArray data = xmodem::blockData(m_pending, m_block);
    const bool repeated = data.isEmpty() && !xmodem::blockData(m_pending, m_block - 1).isEmpty();
    m_pending.clear();
    if (data.isEmpty()) {
        event.reply = QByteArray(1, repeated ? xmodem::kAck : xmodem::kNak);
        return;
    }
    const uint32_t take = qMin<uint32_t>(m_remaining, xmodem::kDataSize);
    for (uint32_t k = 0; k < take; ++k)
        writeByte(m_address + k, uint8_t(data[k]));
    m_address += take;
    m_remaining -= take;
    ++m_block;
    event.reply = QByteArray(1, xmodem::kAck);
}

// Sending: the receiver's 'C' asks for the first block, ACK for the next, NAK
// (or another 'C' while the first is out) for the same again; after the last
// block comes EOT until the receiver acknowledges it. CAN aborts.
void BootLoader::takeSendingByte(char c, Event &event)
{
    if (c == xmodem::kCan) {
        m_state = State::Command;
        return;
    }
    if (m_state == State::SendingEnd) {
        if (c == xmodem::kAck)
            m_state = State::Command;
        else if (c == xmodem::kNak)
            event.reply = QByteArray(1, xmodem::kEot);
        return;
    }
    if (c == xmodem::kAck && m_blockOut) {
        m_sent += xmodem::kDataSize;
        ++m_block;
    } else if (!(c == xmodem::kNak && m_blockOut) && !(c == xmodem::kStart && m_block == 1)) {
        return;
    }
    if (m_sent >= m_remaining) {
        m_state = State::SendingEnd;
        m_blockOut = false;
        event.reply = QByteArray(1, xmodem::kEot);
        return;
    }
    // Each block is read from memory when it is sent, so a large request
    // costs no more than its blocks.
    QByteArray data;
    const uint32_t count = qMin<uint32_t>(xmodem::kDataSize, m_remaining - m_sent);
    for (uint32_t k = 0; k < count; ++k)
        data += char(readByte(m_address + m_sent + k));
    m_blockOut = true;
    event.reply = xmodem::block(m_block, data);
}

// The monitor does not execute code. It knows the one routine the flash tool
// runs, the word copy, and does what that would do: copy the given number of
// words from the source to the destination, then return to the monitor. The
// tool starts it through a vector (a stack word, then the entry point) or at
// its entry point directly, always with the Thumb bit set.
void BootLoader::run(uint32_t address)
{
    const uint32_t entry = (address & 1) ? address & ~1u : readWord(address + 4) & ~1u;
    if (!inRam(entry))
        return;
    const uint32_t destination = readWord(entry + kCopyDestination);
    const uint32_t source = readWord(entry + kCopySource);
    const uint32_t words = qMin(readWord(entry + kCopyWords), m_layout.flashSize() / 4);
    for (uint32_t k = 0; k < words; ++k)
        writeWord(destination + 4 * k, readWord(source + 4 * k));
}

bool BootLoader::inRam(uint32_t address) const
{
    return address >= kRamBase && address - kRamBase < m_layout.sramSize;
}

uint32_t BootLoader::readWord(uint32_t address)
{
    if (m_flash.isRegister(address))
        return m_flash.readRegister(address);
    switch (address) {
    case kChipId:
        return m_layout.chipWord;
    case kChipIdExtension:
        return 0;
    case kCpuId:
        return m_layout.cpuId;
    default:
        break;
    }
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= uint32_t(readByte(address + k)) << (8 * k);
    return value;
}

void BootLoader::writeWord(uint32_t address, uint32_t value, bool *reset)
{
    if (m_flash.isRegister(address)) {
        m_flash.writeRegister(address, value);
        return;
    }
    const bool resetControl = address == kResetControl && value >> 24 == 0xA5 && (value & 0x1);
    const bool systemReset = address == kAircr && value >> 16 == 0x05FA && (value & 0x4);
    if (resetControl || systemReset) {
        if (reset)
            *reset = true;
        return;
    }
    for (int k = 0; k < 4; ++k)
        writeByte(address + k, uint8_t(value >> (8 * k)));
}

uint8_t BootLoader::readByte(uint32_t address) const
{
    if (address < kRomSize || (address >= kRomBase && address - kRomBase < kRomSize)) {
        const uint32_t offset = address % kRomSize;
        const uint32_t vectors[2] = {kRamBase + m_layout.sramSize, kRomEntry};
        return offset < 8 ? uint8_t(vectors[offset / 4] >> (8 * (offset % 4))) : 0;
    }
    if (m_flash.inArray(address))
        return m_flash.read(address);
    if (inRam(address))
        return uint8_t(m_ram[address - kRamBase]);
    return 0;
}

void BootLoader::writeByte(uint32_t address, uint8_t value)
{
    if (m_flash.inArray(address))
        m_flash.writeLatch(address, value);
    else if (inRam(address))
        m_ram[address - kRamBase] = char(value);
}
