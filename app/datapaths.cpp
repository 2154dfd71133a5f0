/*
 * Builds the ordered list of data folders, finds the first readable file of a name in them, and
 * decides where settings are read and written. Whether a program counts as installed rests only on
 * a ../share/kalvenor folder beside it, which the settings choice checks. Each file lookup and the
 * settings choice are reported through filereport.
 */
#include "app/datapaths.h"

#include "app/filereport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace datapaths {

namespace {

const QString kShareFromProgram = QStringLiteral("../share/");

QString SharedDataDir(const QString &programDir)
{
    // cleanPath folds the "..", so a program in /usr/bin gives /usr/share/kalvenor.
    return QDir::cleanPath(QDir(programDir).filePath(kShareFromProgram + kDataFolderName));
}

bool IsReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

QStringList DataDirs(const QString &programDir)
{
    QStringList dirs {QDir::cleanPath(programDir), SharedDataDir(programDir)};
    for (const QString &base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << QDir::cleanPath(QDir(base).filePath(kDataFolderName));
    // removeDuplicates keeps the first occurrence, so the search order holds when an XDG folder
    // equals a program-relative one.
    dirs.removeDuplicates();
    return dirs;
}

QStringList DataDirs()
{
    return DataDirs(QCoreApplication::applicationDirPath());
}

QString FindDataFile(const QString &fileName, const QStringList &dirs)
{
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(fileName);
        if (IsReadableFile(path)) {
            filereport::Found(fileName, path);
            return path;
        }
    }
    filereport::Found(fileName, QString());
    return {};
}

QString FindDataFile(const QString &fileName)
{
    return FindDataFile(fileName, DataDirs());
}

QString UserConfigDir()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty value is ignored and the home folder used instead.
    if (QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

bool IsInstalledLayout(const QString &programDir)
{
    return QFileInfo(SharedDataDir(programDir)).isDir();
}

SettingsFiles SettingsLocation(const QString &programDir, const QString &programName)
{
    const QString fileName = QFileInfo(programName).completeBaseName() + QStringLiteral(".ini");
    const QFileInfo dir(programDir);
    const QString beside = QDir(programDir).filePath(fileName);
    // A writable program folder with no share data beside it is a portable copy: settings stay
    // there and nothing prepared is read.
    if (dir.isDir() && dir.isWritable() && !IsInstalledLayout(programDir))
        return {beside, {}};
    return {QDir(UserConfigDir()).filePath(fileName), IsReadableFile(beside) ? beside : QString()};
}

SettingsFiles SettingsLocation()
{
    const SettingsFiles files = SettingsLocation(QCoreApplication::applicationDirPath());
    filereport::Settings(files.own, files.prepared);
    return files;
}

} // namespace datapaths
