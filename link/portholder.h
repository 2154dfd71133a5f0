#pragma once

#include <QString>

// Names the program that has a device open ("minicom, process 4711"), or
// gives an empty text when none can be seen: processes of other users are
// hidden from a normal user, and only Linux exposes open files this way.
QString findPortHolder(const QString &devicePath);
