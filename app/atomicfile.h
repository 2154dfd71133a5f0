#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `bytes` through a temporary file renamed into place,
// so a crash or a full disk leaves the old file rather than a truncated one.
// False, with the reason in `error`, when the file was not replaced. A target
// that exists and is not a regular file (a device, a FIFO) is refused.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
