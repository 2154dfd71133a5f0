/*
 * Writes the backup taken before a profile change. First come the configuration backup files;
 * beside the configuration file goes a ".pro" profile with the product config, names, vendor data,
 * filters and trims taken from the register tables. profileOfRegisters builds that text as section
 * [profile_0] in the format profilefile reads back. writeProfileChangeBackup derives the profile's
 * path from the configuration file's path and writes it atomically. Text or trims the format
 * cannot carry are omitted, so reading the profile reports them as missing.
 */
#include "files/profilebackup.h"

#include "app/atomicfile.h"
#include "device/registermap.h"
#include "files/backupfiles.h"
#include "files/profilefile.h"
#include "link/codec.h"
#include "link/registers.h"

#include <QFileInfo>
#include <bit>
#include <charconv>
#include <cmath>

namespace {

constexpr int kOem = regmap::kVendorId;
constexpr int kTrimC = 0x1A;
constexpr int kTrimB = 0x1D;
constexpr int kTrimA = 0x1E;

bool fitsTheFormat(const QString &text)
{
    return !text.contains(QLatin1Char('[')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

// The shortest decimal that reads back as exactly this single.
std::optional<QByteArray> decimalOf(int32_t bits)
{
    // The register word is reinterpreted as a float. NaN and infinities give nothing, so their key
    // is left out of the file.
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[32];
    // std::to_chars without a format gives the shortest form that reads back exactly; for example,
    // the bits of 0.1f print as "0.1". Any float fits in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

void addLine(QByteArray &out, const char *key, const QByteArray &value)
{
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

void addText(QByteArray &out, const char *key, const QString &text)
{
    if (fitsTheFormat(text))
        addLine(out, key, text.toUtf8());
}

void addTrim(QByteArray &out, const char *key, int32_t bits)
{
    if (const auto text = decimalOf(bits))
        addLine(out, key, *text);
}

} // namespace

QByteArray profileOfRegisters(const RegisterTables &tables, const QString &profileName)
{
    const auto &r = tables.RTable;
    // The header comes first and "name" right after it, so profileNames finds this text as profile
    // 0.
    QByteArray out = profilefile::sectionHeader(0).toUtf8() + "\r\n";
    addText(out, "name", profileName);
    addLine(out, "cfg", codec::HexLong(r[regmap::kProductConfig]).toLatin1());
    addText(out, "modelname", regmap::unpackText(r, regmap::kProductNameFirst, regmap::kProductNameBytes));
    addText(out, "vendorname", regmap::unpackText(r, regmap::kVendorNameFirst, regmap::kVendorNameBytes));
    addLine(out, "oem", codec::HexLong(r[kOem]).toLatin1());
    addLine(out, "filters1", codec::HexLong(r[regmap::kFilters]).toLatin1());
    addLine(out, "filters2", codec::HexLong(r[regmap::kMoreFilters]).toLatin1());
    addTrim(out, "coeff_A", r[kTrimA]);
    addTrim(out, "coeff_B", r[kTrimB]);
    addTrim(out, "coeff_C", r[kTrimC]);
    return out;
}

QStringList writeProfileChangeBackup(const RegisterTables &tables, QString *error)
{
    return writeProfileChangeBackup(tables, defaultBackupFolder(), error);
}

QStringList writeProfileChangeBackup(const RegisterTables &tables, const QString &folder, QString *error)
{
    const BackupFiles files = writeBackupFiles(tables, false, QDateTime::currentDateTime(), folder);
    if (!files.ok()) {
        *error = files.error;
        return {};
    }
    const QFileInfo config(files.configPath);
    // completeBaseName keeps everything before the last dot, so "a.b.cfg" gives "a.b.pro" in the
    // same folder.
    const QString profilePath = config.path() + QLatin1Char('/') + config.completeBaseName() + QStringLiteral(".pro");
    const QString name = QStringLiteral("Before the change of %1").arg(config.completeBaseName());
    // If the profile cannot be written, the configuration backup stays on disk but no paths are
    // returned. The reason comes from WriteFileAtomically.
    if (!WriteFileAtomically(profilePath, profileOfRegisters(tables, name), error))
        return {};
    return {files.configPath, profilePath};
}
