/*
 * Writes a controller's registers and logo into backup files named by its serial number and a
 * time, and builds the file names other code suggests. writeBackupFiles creates the folder,
 * derives one stem for both files, writes the ".cfg" through saveConfigFile and then, only when
 * that worked and a logo was asked for, the ".lgo". The first failure ends it with its reason in
 * error, and a path already written stays set. defaultBackupFolder gives both programs one shared
 * folder.
 */
#include "files/backupfiles.h"

#include "app/datapaths.h"

#include "files/configfile.h"
#include "link/commands.h"
#include "link/registers.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// One logo line per index 0..127.
constexpr int kLogoEntries = 128;

QString text(const char *source)
{
    return QCoreApplication::translate("BackupFiles", source);
}

} // namespace

// Qt names the data folder after the running program, which would put the
// command-line tool's backups apart from the window's; both use the window's
// folder, so File > Open finds whichever program wrote the copy.
QString defaultBackupFolder()
{
    // Result: GenericDataLocation/[organization]/kSettingsProgramName/backups; the organization is
    // left out when empty, so no empty segment appears.
    QStringList parts {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
    if (!QCoreApplication::organizationName().isEmpty())
        parts << QCoreApplication::organizationName();
    parts << datapaths::kSettingsProgramName << QStringLiteral("backups");
    return parts.join(QLatin1Char('/'));
}

QString backupSerialName(const RegisterTables &tables)
{
    // Read as unsigned so the shift by 24 gives the top byte without sign extension; for example
    // 0x41000010 becomes "A-16" (top byte the letter, the low 24 bits in decimal).
    const uint32_t serial = uint32_t(tables.RTable[3]);
    if (serial == 0)
        return QStringLiteral("no-serial");
    QChar letter = QChar::fromLatin1(char(serial >> 24));
    // QChar::fromLatin1 also yields letters above 0x7F, which a file name should not carry, so
    // those become '_' like any other non-alphanumeric byte.
    if (!letter.isLetterOrNumber() || letter.unicode() > 0x7F)
        letter = QLatin1Char('_');
    return letter + QLatin1Char('-') + QString::number(serial & 0xFFFFFFu);
}

QString suggestedConfigName(const RegisterTables &tables, const QDate &day)
{
    // Year first, so suggested names sort by day.
    return backupSerialName(tables) + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".cfg");
}

QByteArray writeLogoFile(const RegisterTables &tables)
{
    QByteArray contents;
    // Each line is the ":L" command MakeWriteL builds for index i, in Latin-1, ended by CR LF.
    for (int i = 0; i < kLogoEntries; ++i)
        contents += commands::MakeWriteL(tables, i).toLatin1() + "\r\n";
    return contents;
}

BackupFiles writeBackupFiles(const RegisterTables &tables, bool withLogo, const QDateTime &when, const QString &folder)
{
    BackupFiles files;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        files.error = text("The backup folder %1 cannot be created.").arg(folder);
        return files;
    }
    const QString stem = QDir(folder).filePath(
        backupSerialName(tables) + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString configPath = stem + QStringLiteral(".cfg");
    // false: the classes come from the controller's device type, not "N" for every register.
    const SaveResult config = saveConfigFile(configPath, writeConfigFile(tables, false));
    if (!config.ok()) {
        files.error = text("The configuration backup %1 cannot be written: %2").arg(configPath, config.error);
        return files;
    }
    files.configPath = configPath;
    // Without a logo, logoPath stays empty while ok() is true.
    if (!withLogo)
        return files;
    const QString logoPath = stem + QStringLiteral(".lgo");
    const SaveResult logo = saveConfigFile(logoPath, writeLogoFile(tables));
    if (!logo.ok()) {
        files.error = text("The logo backup %1 cannot be written: %2").arg(logoPath, logo.error);
        return files;
    }
    files.logoPath = logoPath;
    return files;
}
