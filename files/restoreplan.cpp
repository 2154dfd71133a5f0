/*
 * Turns a saved configuration file, and optionally a logo file, into a RestoreSource, then weighs
 * that source against the controller's tables in a RestorePlan. readRestoreSource reads both files
 * from disk and restoreSourceFrom takes contents already in memory; both go through sourceOf,
 * which parses the registers and then the logo, and turns the first fault into a source that
 * carries only an error. planRestore checks that the file belongs to this unit unless otherUnit is
 * set. It then sorts registers 01..FF into written, kept as the unit's own, or absent from the
 * file, and lists the written values that differ from the controller's.
 */
#include "files/restoreplan.h"

#include "device/bulkroutines.h"
#include "device/regclass.h"
#include "device/registerdescriber.h"
#include "device/registermap.h"
#include "link/codec.h"
#include "link/registers.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>

namespace {

constexpr int kRegisterCount = 256;
constexpr int kFirstWritten = 1; // register 00 (the device type) is never written

QString text(const char *source)
{
    return QCoreApplication::translate("RestorePlan", source);
}

// Register 00 holds the device type in its top byte: 0x12345678 gives 0x12. The low 24 bits never
// take part in the comparison.
uint8_t typeOf(int32_t register0)
{
    return uint8_t(uint32_t(register0) >> 24);
}

// Only the error is set: every register is nullopt and there is no logo, so nothing from a refused
// source can be written.
RestoreSource refusedSource(const QString &error)
{
    RestoreSource source;
    source.error = error;
    return source;
}

// The logo file's writes into a logo table. Its own checks (only
// well-formed ":L" writes of 00..7F) come from the logo loader; a restore
// writes the whole logo, so every entry must be there.
bool takeLogo(QByteArrayView contents, std::optional<LogoValues> &logo, QString &error)
{
    const LogoFile file = parseLogoFile(contents);
    if (!file.ok()) {
        error = file.error;
        return false;
    }
    LogoValues values {};
    std::array<bool, LogoFile::kMaxLogoLines> seen {};
    for (const QString &command : file.commands) {
        // Each command is ":L", two hex digits of index, then eight hex digits of value. A
        // repeated index overwrites the earlier value and is counted once in seen.
        const int index = codec::ParseHexByte(command.mid(2, 2));
        values[index] = codec::ParseHexLong(command.mid(4, 8));
        seen[index] = true;
    }
    const auto count = std::count(seen.begin(), seen.end(), true);
    // The count is of distinct indexes, so duplicates cannot make up for a missing entry.
    if (count != LogoFile::kMaxLogoLines) {
        error = text("The logo file holds %1 of the 128 entries 00 to 7F; a restore writes the whole logo.").arg(count);
        return false;
    }
    // The logo is set only on success; on failure the caller's optional stays empty.
    logo = values;
    return true;
}

} // namespace

namespace {

// Each file's fault is prefixed with its name (or nothing when the
// contents came from elsewhere).
RestoreSource sourceOf(
    QByteArrayView config, const QString &configName, std::optional<QByteArrayView> logo, const QString &logoName)
{
    // "a.cfg" with "bad line" gives "a.cfg: bad line"; an empty name leaves the error as it is.
    const auto named = [](const QString &name, const QString &error) {
        return name.isEmpty() ? error : QStringLiteral("%1: %2").arg(name, error);
    };
    const ConfigFile file = parseSavedRegisters(config);
    if (!file.ok())
        return refusedSource(named(configName, file.detail));
    RestoreSource source;
    source.values = file.values;
    QString error;
    // The logo is parsed only when contents are given. A bad logo refuses the whole source,
    // discarding the registers already parsed.
    if (logo && !takeLogo(*logo, source.logo, error))
        return refusedSource(named(logoName, error));
    return source;
}

} // namespace

RestoreSource restoreSourceFrom(QByteArrayView config, std::optional<QByteArrayView> logo)
{
    // The names are empty, so errors come back without a file-name prefix.
    return sourceOf(config, {}, logo, {});
}

RestoreSource readRestoreSource(const QString &configPath, const QString &logoPath)
{
    // The configuration file is opened first. If it cannot be read, the logo file is never tried.
    QFile config(configPath);
    if (!config.open(QIODevice::ReadOnly))
        return refusedSource(text("%1 cannot be read: %2").arg(configPath, config.errorString()));
    const QByteArray configContents = config.readAll();
    QByteArray logoContents;
    if (!logoPath.isEmpty()) {
        QFile logo(logoPath);
        if (!logo.open(QIODevice::ReadOnly))
            return refusedSource(text("%1 cannot be read: %2").arg(logoPath, logo.errorString()));
        logoContents = logo.readAll();
    }
    RestoreSource source = sourceOf(configContents, configPath,
        logoPath.isEmpty() ? std::nullopt : std::optional<QByteArrayView>(logoContents), logoPath);
    // The paths are set even on a refused source, so a failure report can still name the files.
    source.configPath = configPath;
    source.logoPath = logoPath;
    return source;
}

bool isUnitOwnRegister(uint8_t deviceType, int index)
{
    // The calibration range runs from aoIntercept(1) to aoGain(4) inclusive. Which identity
    // register counts as the unit's own depends on deviceType.
    return index == regmap::kDateCode || index == regmap::kSerialNumber
        || (index >= regmap::aoIntercept(1) && index <= regmap::aoGain(4)) || index == regmap::kTouchLimitsX
        || index == regmap::kTouchLimitsY || isTypeIdentityRegister(deviceType, index);
}

RestorePlan planRestore(const RegisterTables &controller, const RestoreSource &source, bool otherUnit)
{
    RestorePlan plan;
    plan.otherUnit = otherUnit;
    // The plan starts from the controller's values. A register that is not written therefore keeps
    // the controller's value in plan.values.
    plan.values = controller.RTable;
    // A source that failed to parse passes its error on as the refusal, leaving every list empty.
    if (!source.ok()) {
        plan.refusal = source.error;
        return plan;
    }
    const auto &file = source.values;
    const uint8_t type = controller.deviceType();
    if (!otherUnit) {
        // The checks run in order: first that registers 00 and 03 are present, then the serial
        // number, then the device type. Only the first one that fails sets the refusal.
        if (!file[regmap::kDeviceType] || !file[regmap::kSerialNumber]) {
            plan.refusal = text("The file does not hold registers 00 and 03, so it does not say which unit it was "
                                "saved from.");
        } else if (*file[regmap::kSerialNumber] != controller.RTable[regmap::kSerialNumber]) {
            plan.refusal = text("The backup is from another unit: its serial number (register 03) is %1, the "
                                "controller's is %2.")
                               .arg(codec::HexLong(*file[regmap::kSerialNumber]),
                                   codec::HexLong(controller.RTable[regmap::kSerialNumber]));
        } else if (typeOf(*file[regmap::kDeviceType]) != type) {
            plan.refusal = text("The backup is from another kind of unit: its device type (register 00) is %1, "
                                "the controller's is %2.")
                               .arg(typeOf(*file[regmap::kDeviceType]))
                               .arg(type);
        }
        // A refused plan returns before any list is filled, so callers see no registers, changes
        // or logo.
        if (plan.refused())
            return plan;
    }
    for (int i = kFirstWritten; i < kRegisterCount; ++i) {
        // For another unit, its own registers are kept even when the file holds them, and they
        // keep the controller's values.
        if (otherUnit && isUnitOwnRegister(type, i)) {
            plan.keptOwn << i;
            continue;
        }
        if (!file[i]) {
            plan.notInFile << i;
            continue;
        }
        plan.registers << i;
        plan.values[i] = *file[i];
        // A register whose file value equals the controller's is still written but is left out of
        // the changes. A file holding 05 with the controller's own value adds 05 to registers
        // only.
        if (*file[i] != controller.RTable[i])
            plan.changes << RestoreChange {i, regdescribe::registerName(i), controller.RTable[i], *file[i]};
    }
    // The logo goes into the plan whether or not otherUnit is set.
    plan.logo = source.logo;
    return plan;
}
