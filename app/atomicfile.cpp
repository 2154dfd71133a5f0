#include "app/atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return false;
    };
    // A device (/dev/full), a FIFO or a socket under that name would be
    // replaced by a regular file and the write reported as done. A symbolic
    // link to a regular file is followed, as before.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return fail(QStringLiteral("it is not a regular file (a device, a pipe or a socket); choose a file name"));
    // Unbuffered, so a short write (a full disk takes what fits, then fails)
    // shows here: Qt 6.4 counts a partially flushed buffer as written and
    // commit() would rename the truncated file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(file.errorString());
        done += written;
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
