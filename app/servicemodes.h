#pragma once

#include <QString>

// The access codes that unlock the service modes. They ship in a vendor file
// with the program's data files, so a vendor sets its own without a rebuild.
struct VendorCodes
{
    QString calibration; // unlocks with the "CALIBRATION" setting
    QString advanced; // unlocks with the "ADVANCED" setting
    QString customVendor; // also compared with "ADVANCED"
};

// Name of the vendor file among the data files.
inline const QString kVendorFileName = QStringLiteral("kalvenor-vendor.ini");
// Its section (the settings reader wants section headers in lower case).
inline const QString kVendorSection = QStringLiteral("[vendor]");

// The vendor file of the running program's data folders (datapaths.h);
// empty when none holds one.
QString VendorFilePath();

// Reads the codes from the "[vendor]" section. A missing file is not created
// and gives no codes at all, so nothing unlocks.
VendorCodes LoadVendorCodes(const QString &vendorFilePath);

// Which modes the settings unlock, and what each shows.
struct ServiceModes
{
    static constexpr int kNarrowWidth = 789; // pixels
    static constexpr int kWideWidth = 941;

    bool calibration = false;
    bool advanced = false;
    bool customVendor = false;

    bool calibrationTab() const { return calibration || advanced; } // tab 4
    bool diagnosticsTab() const { return advanced; } // tab 5
    // Tools with Firmware Update and Profile Change.
    bool toolsMenu() const { return calibration || advanced || customVendor; }
    bool dataLogBox() const { return advanced; } // CheckLog, "Log to file"
    int windowWidth() const { return advanced ? kWideWidth : kNarrowWidth; }
};

// Exact, case-sensitive comparison of the "CALIBRATION" and "ADVANCED"
// settings with the codes. An empty code never matches, not even an empty
// setting.
ServiceModes CheckServiceModes(
    const QString &calibrationSetting, const QString &advancedSetting, const VendorCodes &codes);
