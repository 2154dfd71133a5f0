/*
 * Builds the settings file's path from the program's base name plus ".ini". It goes in the
 * program's folder when that folder is a writable directory, and in the user's configuration
 * folder otherwise.
 */
#include "app/settingslocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace settingslocation {

QString UserConfigDir()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored and falls through to the home folder.
    if (QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString IniFilePath(const QString &programDir, const QString &programName)
{
    const QString fileName = QFileInfo(programName).completeBaseName() + QStringLiteral(".ini");
    const QFileInfo dir(programDir);
    const QString folder = dir.isDir() && dir.isWritable() ? programDir : UserConfigDir();
    return QDir(folder).filePath(fileName);
}

QString IniFilePath()
{
    return IniFilePath(QCoreApplication::applicationDirPath());
}

} // namespace settingslocation
