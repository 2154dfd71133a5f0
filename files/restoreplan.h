#pragma once

#include "files/configfile.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct RegisterTables;

// What a restore writes back into a controller, worked out from a saved
// configuration (any configuration file of the unit, not only a backup) and
// an optional logo file, against the controller as just read. Pure: nothing
// here talks to the controller.

// The logo 00..7F as LTable holds it (entries 80..FF unused).
using LogoValues = std::array<int32_t, 256>;

struct RestoreSource
{
    QString configPath;
    QString logoPath; // empty: no logo is written
    std::array<std::optional<int32_t>, 256> values {}; // every register line of the file
    std::optional<LogoValues> logo; // nothing: the logo is not written
    QString error; // why the files cannot serve; empty when they can
    bool ok() const { return error.isEmpty(); }
};

// Reads and checks both files (the logo file only when a path is given; it
// must hold every entry 00..7F, as the logo is written whole).
RestoreSource readRestoreSource(const QString &configPath, const QString &logoPath = {});
// The same from contents already read.
RestoreSource restoreSourceFrom(QByteArrayView config, std::optional<QByteArrayView> logo = std::nullopt);
// A source from tables held in memory (the firmware wizard's own copy):
// every register, and the logo 00..7F when withLogo.
RestoreSource restoreSourceFromTables(
    const std::array<int32_t, 256> &registers, const std::array<int32_t, 256> &logo, bool withLogo);

// A register whose value the restore changes.
struct RestoreChange
{
    int index = 0;
    QString name; // from the register map
    int32_t controller = 0;
    int32_t backup = 0;
};

struct RestorePlan
{
    bool otherUnit = false;
    // Why the restore is refused (another unit without otherUnit, a file
    // that does not say whose it is); empty when it may go ahead.
    QString refusal;
    QList<int> registers; // written, ascending from 01
    std::array<int32_t, 256> values {}; // what each written register is written with
    QList<RestoreChange> changes; // written registers whose value differs from the controller's
    QList<int> keptOwn; // the unit's own registers a backup of another unit leaves alone
    QList<int> notInFile; // registers 01..FF the file does not hold: not written
    std::optional<LogoValues> logo;

    bool refused() const { return !refusal.isEmpty(); }
};

// The unit's own registers that a backup of another unit never writes: the
// date code (02), the serial number (03), the analogue-output calibration
// (10..17), the touch limits (18, 19), and the identity register of the
// controller's device type, which the controller keeps on a write anyway.
bool isUnitOwnRegister(uint8_t deviceType, int index);

// Registers 01..FF of the file, as the firmware wizard's restore writes them
// (register 00 never). Refused when the file's serial number (03) or device
// type (00 bits 24..31) differs from the controller's, unless otherUnit.
RestorePlan planRestore(const RegisterTables &controller, const RestoreSource &source, bool otherUnit);
