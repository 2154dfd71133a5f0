#pragma once

#include <QString>

// Where the settings file lives. The window and the command-line tool share
// one file, the window's.
namespace settingslocation {

inline const QString kSettingsProgramName = QStringLiteral("kalvenor-config");

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
QString UserConfigDir();

// The program's file name without its extension, plus ".ini", beside the
// program when that folder is writable (a portable install keeps its
// settings with it); otherwise in the user's configuration folder (an
// installed program usually sits in a folder only root may write).
QString IniFilePath(const QString &programDir, const QString &programName = kSettingsProgramName);

// The same for the running program's folder.
QString IniFilePath();

} // namespace settingslocation
