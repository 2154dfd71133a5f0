#include "device/regclass.h"

namespace {

// Registers 00..21 hex and 23 hex (0..33, 35) are identity, calibration and
// bus identity on every known type; each type has its own extra read-only
// registers on top of those.
bool isReadOnly(uint8_t deviceType, int index)
{
    return index <= 33 || index == 35 || isTypeIdentityRegister(deviceType, index);
}

} // namespace

QString GetRegClass(uint8_t deviceType, int index)
{
    if (deviceType > 3 || index < 0 || index > 255)
        return QString();
    return isReadOnly(deviceType, index) ? QStringLiteral("R") : QStringLiteral("N");
}

bool isConfigRegister(uint8_t deviceType, int index)
{
    return GetRegClass(deviceType, index) == QLatin1String("N");
}

bool isTypeIdentityRegister(uint8_t deviceType, int index)
{
    switch (deviceType) {
    case 0:
        return index == 57;
    case 1:
        return index == 37;
    case 2:
        return index == 52;
    case 3:
        return index == 60 || index == 61;
    default:
        return false;
    }
}
