#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

// Time as the simulated controller sees it: microseconds since it started.
// Line times at 9600 baud are about a millisecond per character, so whole
// milliseconds would round every reply by a noticeable share.
using SimTime = std::chrono::microseconds;

// Processor identification words that ":U05#" answers (the chip id register
// of the Atmel parts; bits 0..4, the silicon version, are 0 here).
constexpr uint32_t kChipSam3n2b = 0x29490760;
constexpr uint32_t kChipSam4s2b = 0x289B07E0;
constexpr uint32_t kChipSam4s4b = 0x289B09E0;

// "SAM4S2B" -> its word; case-insensitive; nothing for an unknown name.
std::optional<uint32_t> chipWordForName(const QString &name);

// Everything that makes one simulated controller differ from another: its
// identity as the factory wrote it, its timing on the line, and the faults it
// is told to show. The defaults are a KALVENOR 500 that answers at once.
struct SimOptions
{
    // Identity.
    uint8_t deviceType = 0; // register 00 bits 24..31; 0..3 are the known types
    // Register 01: MODBUS, CO2, Humdity, CE, AO1, AO2, application id 1.
    uint32_t productConfig = 0x1000D02A;
    QString productName = QStringLiteral("QAV50"); // registers 0D..0F, at most 11 characters
    QString vendorName = QStringLiteral("BRENMARK"); // registers 05..0C, at most 31 characters
    uint32_t serialNumber = 0x4B0004D2; // register 03: "K-1234"
    uint32_t dateCode = 0x0018030F; // register 02: bytes 15, 3, 24 ("15/03/24")
    int16_t firmwareVersion = 123; // ":U04#", hundredths: 1.23
    uint32_t chipWord = kChipSam4s2b; // ":U05#"
    uint8_t resetCause = 0; // status bits 8..15 at power-up: "Power-up"

    // Timing.
    SimTime restartSilence = std::chrono::milliseconds(500); // no answers after ":SR#"
    int baud = 0; // line pacing; 0 delivers without line time
    SimTime turnaround = std::chrono::milliseconds(2); // between a command's end and its reply

    // Faults. Commands are numbered from 1 in the order they arrive.
    int dropEvery = 0; // no reply to commands n, 2n, 3n...; 0 = off
    QByteArray dropLetters; // no reply to commands with these letters (":R00#" has the letter R)
    // No reply to commands that begin with one of these texts (":W0D" drops
    // every write of register 0D).
    QList<QByteArray> dropCommands;
    int garbageBytes = 0; // line noise sent before every reply
    int splitPieces = 1; // every reply goes out in this many writes
    int silentFrom = 0; // no reply to this command and all after it; 0 = off
    int hangUpAfter = 0; // the line hangs up after the reply to this command; 0 = off

    // The CO2 sensor behind the pass-through (":SZ#"), present when register
    // 01 has the CO2 flag.
    int co2Filter = 16; // the digital filter setting
    SimTime co2StreamInterval = std::chrono::seconds(1); // a level line this often in stream mode; 0 = none
    int co2SplitPieces = 1; // every write of the sensor goes out in this many pieces
    SimTime co2Gather {0}; // the sensor's lines within this window of the first go out in one write
    // The echo of a parameter write ("P NN V") leaves this much later than the
    // other answers, so a test can stop the tool between a 16-bit value's
    // high byte and its low byte. The value is stored at once.
    SimTime co2EchoDelay {0};

    // The processor's boot loader, which ":SAMBA#" starts.
    bool bootLoaderSilent = false; // fault: after ":SAMBA#" nothing answers at all
    int corruptPage = -1; // fault: this flash page keeps one wrong bit when written; -1 = off
    // After the flash was written and the boot loader has answered nothing
    // for kPowerCycleQuiet, the controller is switched off and on, as the
    // user is asked to do; without it the boot loader runs until a reset
    // command.
    bool powerCycleAfterFlash = false;
    // Storing to flash (":SP#", ":SU#") keeps the old register 01, as a part
    // locked against a product change would: a restart brings it back, and a
    // profile change sees the mismatch.
    bool keepProductConfig = false;
};

// How long after the boot loader's last answer to the flash tool the
// simulated user power-cycles the controller.
inline constexpr SimTime kPowerCycleQuiet = std::chrono::milliseconds(200);
