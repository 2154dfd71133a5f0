#pragma once

#include "sim/embeddedflash.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

// The processor's ROM boot loader (the SAM-BA monitor), which the controller
// starts on ":SAMBA#" and which the flash tool (bossac) talks to. Pure: bytes
// in, events out; the session decides when the answers reach the line.
//
// Commands are a letter with up to two hexadecimal arguments, ended by '#':
//   N#                 non-interactive (binary) mode; answers "\n\r"
//   T#                 interactive mode; answers "\n\r" and the prompt
//   V#                 the version text and "\n\r"
//   wADDR,4#  w: word, h: half-word, o: byte; the value, little-endian
//   WADDR,VALUE#  H, O: write a word, half-word or byte; no answer
//   SADDR,SIZE#        receive SIZE bytes by XMODEM into memory at ADDR
//   RADDR,SIZE#        send SIZE bytes of memory at ADDR by XMODEM
//                      (a SIZE of 0 transfers nothing and answers as W does)
//   GADDR#             run code: see run()
// The monitor starts interactive: every command is answered with the prompt
// "\n\r>" (reads in text, "0x" and eight digits, before it), so the flash
// tool's opening "#" gets three bytes. In binary mode only reads and V answer.
//
// Memory: the ROM from 0 (the boot loader runs from it, so it stays mapped
// there whatever the boot flag says) and again at 0x00800000; the flash at
// 0x00400000 with its controller's registers at 0x400E0A00; the RAM at
// 0x20000000; the chip id word at 0x400E0740 (its extension, 0, at
// 0x400E0744); the ARM CPUID at 0xE000ED00. A reset is asked for through the
// reset controller (0x400E1400, key 0xA5, processor reset bit) or the ARM's
// AIRCR (0xE000ED0C, key 0x05FA, SYSRESETREQ). Other addresses read 0 and
// ignore writes.
class BootLoader
{
public:
    // What one received byte caused: an answer to put on the line, a whole
    // command received, or a reset. consumed counts the input bytes of this
    // receive() call up to and including the one that caused it.
    struct Event
    {
        qsizetype consumed = 0;
        QByteArray reply;
        QByteArray command; // the command's text through '#', when one ended here
        bool reset = false;
    };

    static constexpr char kVersion[] = "v2.1 simulated SAM-BA monitor";

    explicit BootLoader(EmbeddedFlash &flash);

    // Bytes after a reset event are not taken: the processor is restarting.
    std::vector<Event> receive(QByteArrayView bytes);

    bool binaryMode() const { return m_binary; }

    // An XMODEM transfer is under way (or waiting for its start). The ROM
    // gives up on one whose other end has gone quiet; the session decides
    // when (a flash tool stopped in the middle must not leave the monitor
    // deaf to the next one).
    bool inTransfer() const { return m_state != State::Command; }
    void abandonTransfer();

    // The memory as the monitor's w and W commands see it.
    uint32_t readWord(uint32_t address);
    void writeWord(uint32_t address, uint32_t value, bool *reset = nullptr);

private:
    enum class State { Command, ReceivingData, SendingData, SendingEnd };

    void takeCommandByte(char c, Event &event);
    void execute(Event &event);
    void takeReceivedByte(char c, Event &event);
    void takeSendingByte(char c, Event &event);
    void run(uint32_t address);

    uint8_t readByte(uint32_t address) const;
    void writeByte(uint32_t address, uint8_t value);
    bool inRam(uint32_t address) const;
    QByteArray prompt() const;

    EmbeddedFlash &m_flash;
    const ProcessorLayout m_layout;
    QByteArray m_ram;
    bool m_binary = false;

    State m_state = State::Command;
    char m_letter = 0;
    uint32_t m_arguments[2] = {0, 0};
    int m_argument = 0;
    QByteArray m_text; // the command as received, for the record

    // The XMODEM transfer in progress: where the data goes to or comes from,
    // how much is left to receive or there is to send in all.
    uint32_t m_address = 0;
    uint32_t m_remaining = 0;
    int m_block = 1;
    QByteArray m_pending; // a block being received
    uint32_t m_sent = 0; // bytes sent in acknowledged blocks
    bool m_blockOut = false; // a block is on its way and not yet acknowledged
};
