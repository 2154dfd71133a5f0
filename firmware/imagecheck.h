#pragma once

#include <QString>
#include <cstdint>

// bossac erases the whole flash before it opens the image, so a file that
// cannot be written would leave an erased controller. The image is checked
// before the controller is put into its boot loader.

// The flash size of the processor named by its identification word (":U05#",
// the silicon version in bits 0..4 ignored): SAM3N2B and SAM4S2B 128 KB,
// SAM4S4B 256 KB, and 256 KB for a processor the tool does not know (the
// largest of the family; bossac itself refuses an image larger than the real
// flash).
qint64 flashSizeOfProcessor(uint32_t chipWord);

struct ImageCheck
{
    QString error; // why the image is refused; empty when it may be written
    qint64 size = 0;
    bool ok() const { return error.isEmpty(); }
};

// The file exists, is readable, and 0 < size <= flashSize.
ImageCheck checkFirmwareImage(const QString &path, qint64 flashSize);
