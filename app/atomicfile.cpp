#include "app/atomicfile.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // QSaveFile::commit() (Qt 6.4) does not notice a failed flush of its
    // buffer and would rename a short file into place on a full disk, so the
    // write and the flush are checked here. An uncommitted QSaveFile
    // discards its temporary file.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
                    && file.commit();
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return ok;
}
