#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct RegisterTables;

// The product configuration frame ("Product Config") of the diagnostics
// page as plain values: registers 01 and 04..0F. The window copies them to
// and from its controls.
struct ProductConfigFields
{
    std::array<bool, 28> CheckProfile {}; // box i: register 01 bit i
    int ComboApp = -1; // application id 0..15; -1 nothing selected
    QString TextVendor; // vendor id, a number
    QString TextVendorName; // up to 31 characters
    QString TextProduct; // up to 11 characters

    bool operator==(const ProductConfigFields &) const = default;
};

// Registers to controls: the feature boxes and the application id from
// register 01, the vendor id (signed 16-bit) from 04, the names from 05..0C
// and 0D..0F, each ending at its first 0 byte.
ProductConfigFields ShowProductConfig(const RegisterTables &tables);

// The vendor id as register 04 takes it: a number 1..32656, else 0.
int32_t VendorIdValue(const QString &text);

// Register 01 from the boxes and the application id.
int32_t FeatureWord(const ProductConfigFields &frame);

// The write sequence of the frame's "Write": registers 01, 04, 05..0C and
// 0D..0F, then ":SP#" (store), ":SD#" (defaults), ":SR#" (restart). The
// register tables are not changed: the controller's echoes update them.
QStringList ProductConfigCommands(const ProductConfigFields &frame);
