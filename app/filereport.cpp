/*
 * Writes which data and settings files were used to the kalvenor.files category at info level,
 * which the category's warning default hides.
 */
#include "app/filereport.h"

namespace filereport {

Q_LOGGING_CATEGORY(lcFiles, "kalvenor.files", QtWarningMsg)

void Found(const QString &fileName, const QString &path)
{
    if (path.isEmpty())
        qCInfo(lcFiles).noquote() << fileName << "not found";
    else
        qCInfo(lcFiles).noquote() << fileName << "from" << path;
}

void Settings(const QString &own, const QString &prepared)
{
    qCInfo(lcFiles).noquote() << "settings file" << own;
    if (!prepared.isEmpty())
        qCInfo(lcFiles).noquote() << "prepared settings file" << prepared;
}

} // namespace filereport
