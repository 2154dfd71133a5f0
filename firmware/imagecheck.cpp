#include "firmware/imagecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr uint32_t kSiliconVersionBits = 0x1F;
constexpr qint64 kKiB = 1024;

QString text(const char *source)
{
    return QCoreApplication::translate("ImageCheck", source);
}

} // namespace

qint64 flashSizeOfProcessor(uint32_t chipWord)
{
    switch (chipWord & ~kSiliconVersionBits) {
    case 0x29490760: // SAM3N2B
    case 0x289B07E0: // SAM4S2B
        return 128 * kKiB;
    case 0x289B09E0: // SAM4S4B
    default:
        return 256 * kKiB;
    }
}

ImageCheck checkFirmwareImage(const QString &path, qint64 flashSize)
{
    ImageCheck check;
    const QFileInfo info(path);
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
    } else if (check.size > flashSize) {
        check.error = text("The firmware image %1 has %2 bytes, more than the %3 bytes of the processor's flash. "
                           "Nothing was flashed.")
                          .arg(path)
                          .arg(check.size)
                          .arg(flashSize);
    }
    return check;
}
