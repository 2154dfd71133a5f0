#pragma once

#include <QString>

// The port the window last used: the key "PORT" of kalvenor-config's settings
// file. Read without creating or changing the file: the command-line tool
// follows the window's choice but never makes one for it.
QString portFromSettings(const QString &settingsFilePath);
// The same for the settings file beside the running program.
QString portFromSettings();
