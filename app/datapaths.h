#pragma once

#include <QString>
#include <QStringList>

// Where the programs find the files they ship with (language catalogues, the
// vendor file) and where they keep their settings. Run from the build folder
// or an unpacked copy, everything sits beside the program; installed, the
// data lives under <prefix>/share/kalvenor and the settings in the user's
// configuration folder. The window, the command-line tool and the simulator
// all ask here, so they agree.
namespace datapaths {

// The folder name under share/ and under the XDG data folders.
inline const QString kDataFolderName = QStringLiteral("kalvenor");
// The window's settings file name; the command-line tool reads the same file.
inline const QString kSettingsProgramName = QStringLiteral("kalvenor-config");

// The folders searched for a data file, first match wins: the program's own
// folder, ../share/kalvenor beside it, then kalvenor/ in each XDG data
// folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS). No folder appears twice.
QStringList DataDirs(const QString &programDir);
QStringList DataDirs();

// The first readable file of that name in the folders; empty when none
// holds one.
QString FindDataFile(const QString &fileName, const QStringList &dirs);
QString FindDataFile(const QString &fileName);

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
QString UserConfigDir();

// An installed program has its data in ../share/kalvenor; a program run from
// its build folder or an unpacked copy has none there.
bool IsInstalledLayout(const QString &programDir);

struct SettingsFiles
{
    // The file the program reads and writes.
    QString own;
    // A file prepared beside an installed program (by a vendor, say), read
    // for keys the own file leaves empty; empty when there is none to read.
    QString prepared;
};

// The program's file name without its extension, plus ".ini". Beside a
// program that runs from its own writable folder (a portable copy keeps its
// settings with it); otherwise in the user's configuration folder, with a
// readable file of that name beside the program as the prepared one. An
// installed program never writes into its program folder, not even as root.
SettingsFiles SettingsLocation(const QString &programDir, const QString &programName = kSettingsProgramName);
SettingsFiles SettingsLocation();

} // namespace datapaths
