/*
 * Checks a firmware image file before anything is flashed. The file must exist, be readable, be
 * non-empty and fit the processor's flash. It must also begin with a plausible vector table: a
 * stack pointer inside SRAM and an odd reset address inside the image. The flash and SRAM sizes
 * come from the chip identification word. Each failure becomes one sentence in ImageCheck::error,
 * and an empty error means the image passed.
 */
#include "firmware/imagecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr uint32_t kSiliconVersionBits = 0x1F;
constexpr qint64 kKiB = 1024;
constexpr uint32_t kSam3n2b = 0x29490760;
constexpr uint32_t kSam4s2b = 0x289B07E0;
constexpr qsizetype kVectorTableHead = 8; // stack pointer and reset handler

QString text(const char *source)
{
    return QCoreApplication::translate("ImageCheck", source);
}

QString hex(quint64 value)
{
    // The value is padded to eight uppercase hex digits: 0x1F prints as "0x0000001F".
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

uint32_t littleEndianWord(QByteArrayView bytes, qsizetype at)
{
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= uint32_t(uint8_t(bytes[at + k])) << (8 * k);
    return value;
}

} // namespace

qint64 flashSizeOfProcessor(uint32_t chipWord)
{
    // Masking off the low five version bits makes every silicon revision of a chip match its
    // entry. Any word not listed gets 256 KiB.
    switch (chipWord & ~kSiliconVersionBits) {
    case kSam3n2b:
    case kSam4s2b:
        return 128 * kKiB;
    case 0x289B09E0: // SAM4S4B
    default:
        return 256 * kKiB;
    }
}

qint64 sramSizeOfProcessor(uint32_t chipWord)
{
    // Only the SAM3N2B word gets 16 KiB; every other word gets 64 KiB.
    return (chipWord & ~kSiliconVersionBits) == kSam3n2b ? 16 * kKiB : 64 * kKiB;
}

QString vectorTableError(QByteArrayView image, qint64 sramSize)
{
    if (image.size() < kVectorTableHead)
        return text("It has %1 bytes, too few for the vector table a processor program begins with.").arg(image.size());
    const uint32_t stack = littleEndianWord(image, 0);
    const quint64 sramEnd = quint64(kSramBase) + quint64(sramSize);
    // The upper bound is inclusive, since an initial stack pointer may sit at the very end of
    // SRAM.
    if (stack < kSramBase || stack > sramEnd)
        return text("It does not begin with a processor vector table: its first word, the initial stack pointer, "
                    "is %1, outside the processor's SRAM (%2 to %3).")
            .arg(hex(stack), hex(kSramBase), hex(sramEnd));
    if (stack % 4 != 0)
        return text("It does not begin with a processor vector table: its initial stack pointer %1 is not word "
                    "aligned.")
            .arg(hex(stack));
    const uint32_t reset = littleEndianWord(image, 4);
    // A reset handler address has bit 0 set for Thumb state, so an even value is rejected.
    if ((reset & 1) == 0)
        return text("It does not begin with a processor vector table: its second word, the reset handler, is %1, "
                    "an even address, which is not Thumb code.")
            .arg(hex(reset));
    const quint64 imageEnd = quint64(kFlashBase) + quint64(image.size());
    // With bit 0 cleared, the entry must lie inside the image as placed at kFlashBase. For
    // example, a 1000-byte image accepts entries up to kFlashBase + 999.
    const uint32_t entry = reset & ~1u;
    if (entry < kFlashBase || entry >= imageEnd)
        return text("It does not begin with a processor vector table: its reset handler %1 points outside the "
                    "image, which lies from %2 to %3 in the flash.")
            .arg(hex(reset), hex(kFlashBase), hex(imageEnd - 1));
    return {};
}

ImageCheck checkFirmwareImage(const QString &path, qint64 flashSize, qint64 sramSize)
{
    ImageCheck check;
    const QFileInfo info(path);
    // An empty path is reported as a missing image.
    if (path.isEmpty() || !info.exists()) {
        check.error = text("The firmware image %1 does not exist. Nothing was flashed.").arg(path);
        return check;
    }
    if (!info.isFile()) {
        check.error = text("%1 is not a file. Nothing was flashed.").arg(path);
        return check;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.error
            = text("The firmware image %1 cannot be read: %2. Nothing was flashed.").arg(path, file.errorString());
        return check;
    }
    check.size = file.size();
    if (check.size == 0) {
        check.error = text("The firmware image %1 is empty. Nothing was flashed.").arg(path);
        return check;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (check.size > flashSize) {
        check.error = text("The firmware image %1 has %2 bytes, more than the %3 bytes of the processor's flash. "
                           "Nothing was flashed.")
                          .arg(path)
                          .arg(check.size)
                          .arg(flashSize);
        return check;
    }
    const QString table = vectorTableError(file.readAll(), sramSize);
    if (!table.isEmpty())
        check.error = text("%1 is not firmware for this controller. %2 Nothing was flashed.").arg(path, table);
    return check;
}

ImageCheck checkFirmwareImageFor(const QString &path, uint32_t chipWord)
{
    // The one chip word chooses both the flash and the SRAM limit.
    return checkFirmwareImage(path, flashSizeOfProcessor(chipWord), sramSizeOfProcessor(chipWord));
}
