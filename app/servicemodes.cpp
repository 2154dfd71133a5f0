/*
 * Reads the vendor's access codes from the vendor file and matches the CALIBRATION and ADVANCED
 * settings against them to decide which service modes unlock.
 */
#include "app/servicemodes.h"

#include "app/datapaths.h"
#include "app/persist.h"

#include <QFileInfo>

namespace {

bool unlocks(const QString &setting, const QString &code)
{
    // An empty code would otherwise match an unset setting and unlock the mode.
    return !code.isEmpty() && setting == code;
}

} // namespace

QString VendorFilePath()
{
    return datapaths::FindDataFile(kVendorFileName);
}

VendorCodes LoadVendorCodes(const QString &vendorFilePath)
{
    // The settings reader creates a file it cannot find; a vendor file that
    // is not there must stay absent.
    if (!QFileInfo(vendorFilePath).isFile())
        return {};
    const auto read = [&](const char *key) {
        return Persist::ReadIniValueEx(QString::fromLatin1(key), kVendorSection, vendorFilePath);
    };
    // The order follows the fields of VendorCodes: calibration, advanced, then customVendor.
    return {read("calibration_code"), read("advanced_code"), read("custom_vendor_code")};
}

ServiceModes CheckServiceModes(
    const QString &calibrationSetting, const QString &advancedSetting, const VendorCodes &codes)
{
    ServiceModes modes;
    modes.calibration = unlocks(calibrationSetting, codes.calibration);
    modes.advanced = unlocks(advancedSetting, codes.advanced);
    // This compares the ADVANCED setting, not a setting of its own, so one value can unlock both
    // modes when their codes are equal.
    modes.customVendor = unlocks(advancedSetting, codes.customVendor);
    return modes;
}
