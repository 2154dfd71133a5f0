#pragma once

#include "app/datapaths.h"

#include <QString>

// The port the window last used: the key "PORT" of kalvenor-config's settings
// (its own file, else the prepared one). Read without creating or changing a
// file: the command-line tool follows the window's choice but never makes one
// for it.
QString portFromSettings(const datapaths::SettingsFiles &files);
// The same for the settings of the running program.
QString portFromSettings();
