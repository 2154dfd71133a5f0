#pragma once

#include <QString>

// A port name as the tool accepts it from the settings file, the command line
// or the port box: a system name ("ttyUSB0", "COM3", "SIMULATOR": no "/")
// or an absolute device path ("/dev/serial/by-id/...", "/dev/pts/7"), with
// no control characters. Anything else never reaches an open: a NUL cuts the
// name short in the system calls (and in the lock file name), a relative
// path would depend on the folder the tool was started from.
// Empty when the name is good, else one sentence saying what is wrong.
QString checkPortName(const QString &name);
