#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

// bossac erases the whole flash before it opens the image, so a file that
// cannot be written would leave an erased controller; and a file that is not
// firmware for this processor leaves it without a program that starts. The
// image is checked before the controller is put into its boot loader.

// The flash size of the processor named by its identification word (":U05#",
// the silicon version in bits 0..4 ignored): SAM3N2B and SAM4S2B 128 KB,
// SAM4S4B 256 KB, and 256 KB for a processor the tool does not know (the
// largest of the family; bossac itself refuses an image larger than the real
// flash).
qint64 flashSizeOfProcessor(uint32_t chipWord);
// Its SRAM from 0x20000000: 16 KB on the SAM3N2B, 64 KB on the SAM4S2B and
// SAM4S4B and on a processor the tool does not know.
qint64 sramSizeOfProcessor(uint32_t chipWord);

// Where the processor starts its program: the image's first byte lies here.
inline constexpr uint32_t kFlashBase = 0x00400000;
inline constexpr uint32_t kSramBase = 0x20000000;

// A Cortex-M program begins with its vector table: the initial stack pointer
// (a word-aligned address in the SRAM, its top included) and the reset
// handler (Thumb code, so an odd address, inside the image as it lies in the
// flash). Empty when the image begins that way; otherwise a sentence that
// says what is wrong.
QString vectorTableError(QByteArrayView image, qint64 sramSize);

struct ImageCheck
{
    QString error; // why the image is refused; empty when it may be written
    qint64 size = 0;
    bool ok() const { return error.isEmpty(); }
};

// The file exists, is readable, 0 < size <= flashSize, and it begins with a
// vector table for a processor with sramSize bytes of SRAM.
ImageCheck checkFirmwareImage(const QString &path, qint64 flashSize, qint64 sramSize);
// The same for the processor named by its identification word.
ImageCheck checkFirmwareImageFor(const QString &path, uint32_t chipWord);
