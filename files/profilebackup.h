#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct RegisterTables;

// Undoing a profile change. A configuration file cannot do it: the load
// refuses a file whose register 01 differs from the controller's, and the
// registers a profile writes are not among those a load sends. So next to
// the configuration backup the change also leaves a profile file holding the
// controller's own profile values as read; applying it with Profile Change
// puts them back, after which the configuration backup loads again.

// "[profile_0]" with the values of registers 01, 04..0F, 1A, 1D, 1E, 1F and 20,
// CR LF lines. A name that the file format cannot carry (a '[' or a line
// break in it) and a trim that is not a finite number are left out, so
// applying the file asks for them instead of writing something else.
QByteArray profileOfRegisters(const RegisterTables &tables, const QString &profileName);

// The backup made before a profile is written: the configuration file in the
// backups folder (writeBackupFiles) and beside it, with the same name and the
// extension ".pro", the profile of the old values. The paths, configuration
// file first; empty with the reason in `error` when either could not be
// written.
QStringList writeProfileChangeBackup(const RegisterTables &tables, QString *error);
QStringList writeProfileChangeBackup(const RegisterTables &tables, const QString &folder, QString *error);
