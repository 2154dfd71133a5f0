/*
 * Reads a backup for resuming an update and finds backup files: readResumeBackup takes a
 * configuration and an optional logo file through readRestoreSource and insists on all 256
 * registers, newestBackup picks the latest .cfg in a folder, and logoBeside finds the matching
 * .lgo.
 */
#include "firmware/resumebackup.h"

#include "files/backupfiles.h"
#include "files/restoreplan.h"
#include "link/registers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("ResumeBackup", source);
}

} // namespace

ResumeBackup readResumeBackup(const QString &configPath, const QString &logoPath)
{
    ResumeBackup backup;
    backup.configPath = configPath;
    backup.logoPath = logoPath;
    const RestoreSource source = readRestoreSource(configPath, logoPath);
    if (!source.ok()) {
        backup.error = source.error;
        return backup;
    }
    // Any register the file lacks stops the read; none is filled with a default.
    for (int i = 0; i < 256; ++i) {
        if (!source.values[i]) {
            // The register is named in two uppercase hex digits: register 10 prints as "0A".
            backup.error = text("%1 does not hold register %2: the controller cannot be read before flashing, so the "
                                "backup must hold every register.")
                               .arg(configPath)
                               .arg(QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
            return backup;
        }
        backup.registers[i] = *source.values[i];
    }
    // The logo stays empty when the source has none, so no logo is written back.
    backup.logo = source.logo;
    return backup;
}

QString newestBackup(const QString &folder, const RegisterTables &tables)
{
    // Register 3 at zero means the tables hold no serial number, so files of every unit match.
    const QString pattern
        = tables.RTable[3] == 0 ? QStringLiteral("*.cfg") : backupSerialName(tables) + QStringLiteral("_*.cfg");
    // A unit's names differ only in their time stamp, so they sort by it;
    // across units the files' own times tell which is newest.
    if (tables.RTable[3] != 0) {
        const QStringList names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
        return names.isEmpty() ? QString() : QDir(folder).filePath(names.last());
    }
    // QDir::Time sorts newest first, so the first name is taken.
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Time);
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.first());
}

QString logoBeside(const QString &configPath)
{
    const QFileInfo info(configPath);
    // completeBaseName keeps inner dots: "a.b.cfg" leads to "a.b.lgo".
    const QString logo = info.dir().filePath(info.completeBaseName() + QStringLiteral(".lgo"));
    return QFileInfo::exists(logo) ? logo : QString();
}
