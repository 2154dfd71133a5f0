#pragma once

#include <QString>

// What `kalvenor-cli --help` prints: every command, option and exit code.
QString helpText();
