#pragma once

#include <QDateTime>
#include <QString>

struct RegisterTables;

// Copies of a controller's configuration kept on disk before anything risky
// (flashing, a profile change): the registers as a configuration file and
// the logo as a logo file, the formats File > Open and "load logo" read back.
// Named by the controller's serial number and the time, so copies of several
// controllers and runs sit side by side.

struct BackupFiles
{
    QString configPath; // <folder>/<serial>_<yyyyMMdd-HHmmss>.cfg
    QString logoPath; // <folder>/<serial>_<yyyyMMdd-HHmmss>.lgo; empty when no logo was asked for
    QString error; // why the copy is incomplete; empty on success
    bool ok() const { return error.isEmpty(); }
};

// "backups" under the window's data directory (QStandardPaths::AppDataLocation
// of kalvenor-config), whichever program asks.
QString defaultBackupFolder();

// "K-1234" from register 03 (a letter in byte 3, a number in bytes 0..2), or
// "no-serial" when the register is 0. Anything that cannot stand in a file
// name becomes "_".
QString backupSerialName(const RegisterTables &tables);

// The name the save dialog suggests for a configuration file of this
// controller: "K-1234_2026-12-13.cfg".
QString suggestedConfigName(const RegisterTables &tables, const QDate &day);

// The logo file: one ":L" write per index 00..7F with LTable's value, CR LF.
QByteArray writeLogoFile(const RegisterTables &tables);

// Writes the configuration file (classes of the device type in register 00)
// and, withLogo, the logo file into folder (created when missing). Each file
// is written through a temporary file, so it is complete or absent.
BackupFiles writeBackupFiles(const RegisterTables &tables, bool withLogo,
    const QDateTime &when = QDateTime::currentDateTime(), const QString &folder = defaultBackupFolder());
