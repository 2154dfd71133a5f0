/*
 * Gathers what the system says about a serial port's device and turns a failed open into a message
 * the user can act on. On Unix, probePortAccess follows links to the node, reads its owner, group
 * and group permission bits, and tests this user's read-write access. Only when that access is
 * granted does it look for the process holding the port. Elsewhere it only asks whether the system
 * lists the port. classifyOpenFailure checks existence first, then permissions, then Qt's
 * permission error as a sign of another holder, and otherwise gives a generic message.
 */
#include "link/portaccess.h"

#include "link/portholder.h"

#include <QCoreApplication>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSerialPortInfo>
#endif

namespace {

// Texts are translated under the "SerialPort" context rather than under a context of this file's
// own.
QString text(const char *source)
{
    return QCoreApplication::translate("SerialPort", source);
}

#ifdef Q_OS_UNIX
// QSerialPort takes a bare name as a file in /dev.
QString unresolvedPath(const QString &name)
{
    return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

// If stat fails, owner and group stay empty and groupReadWrite stays false, which leads to the
// owner-only message. An id with no name entry falls back to its number: gid 1234 gives "1234".
void readOwnership(PortAccess &access)
{
    struct stat info{};
    if (::stat(QFile::encodeName(access.devicePath).constData(), &info) != 0)
        return;
    if (const passwd *user = ::getpwuid(info.st_uid))
        access.ownerUser = QString::fromLocal8Bit(user->pw_name);
    else
        access.ownerUser = QString::number(info.st_uid);
    if (const group *grp = ::getgrgid(info.st_gid))
        access.ownerGroup = QString::fromLocal8Bit(grp->gr_name);
    else
        access.ownerGroup = QString::number(info.st_gid);
    // Both bits must be set, so mode 0640 (group read, no write) counts as no group access.
    access.groupReadWrite = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}
#endif

// The resolved node is shown only when it adds something: "ttyUSB0" resolving to "/dev/ttyUSB0"
// gives "ttyUSB0 (/dev/ttyUSB0)".
QString portLabel(const QString &name, const PortAccess &access)
{
    if (access.devicePath.isEmpty() || access.devicePath == name)
        return name;
    return QStringLiteral("%1 (%2)").arg(name, access.devicePath);
}

} // namespace

QString resolvePortName(const QString &name)
{
#ifdef Q_OS_UNIX
    // canonicalFilePath is empty for a path that does not exist, so a missing device keeps the
    // name as given.
    const QString canonical = QFileInfo(unresolvedPath(name)).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
#else
    return name;
#endif
}

PortAccess probePortAccess(const QString &name)
{
    PortAccess access;
#ifdef Q_OS_UNIX
    // QFileInfo follows links, so a by-id link of an unplugged adapter
    // counts as missing.
    if (!QFileInfo::exists(unresolvedPath(name)))
        return access;
    access.exists = true;
    access.devicePath = resolvePortName(name);
    readOwnership(access);
    access.readWrite = ::access(QFile::encodeName(access.devicePath).constData(), R_OK | W_OK) == 0;
    // The holder search runs only for a port this user may open; a refused port gets a permission
    // message instead.
    if (access.readWrite)
        access.holder = findPortHolder(access.devicePath);
#else
    // Without device files, the port exists when the system lists it; there
    // is no per-user access to check, a refused open means another holder.
    access.exists = !QSerialPortInfo(name).isNull();
    access.readWrite = true;
#endif
    return access;
}

PortOpenResult classifyOpenFailure(const QString &name, const PortAccess &access, QSerialPort::SerialPortError qtError)
{
    // Existence is checked first, so a missing node gives NotFound whatever else Qt reported.
    if (!access.exists || qtError == QSerialPort::DeviceNotFoundError)
        return {PortOpenError::NotFound,
                text("Serial port %1 does not exist or is not connected. Check the cable and choose the port again.")
                    .arg(name)};
    if (!access.readWrite) {
        if (access.groupReadWrite)
            return {PortOpenError::NoPermission,
                    text("You have no permission to use serial port %1. It belongs to the group \"%2\": add your "
                         "user to that group (for example: sudo usermod -aG %2 $USER), then log out and in again.")
                        .arg(portLabel(name, access), access.ownerGroup)};
        // Joining the group would not help: only the owner may use it.
        return {PortOpenError::NoPermission,
                text("You have no permission to use serial port %1. It belongs to the user \"%2\" and the group "
                     "\"%3\", and only its owner may open it. Ask the administrator to give you access, for example "
                     "with a udev rule that lets the group \"dialout\" read and write it.")
                    .arg(portLabel(name, access), access.ownerUser, access.ownerGroup)};
    }
    // This is reached only with readWrite true, so Qt's permission error here points to another
    // holder rather than missing rights.
    if (qtError == QSerialPort::PermissionError) {
        if (access.holder.isEmpty())
            return {PortOpenError::Busy,
                    text("Serial port %1 is in use by another program. Close that program and try again.").arg(name)};
        return {PortOpenError::Busy,
                text("Serial port %1 is in use by another program (%2). Close that program and try again.")
                    .arg(name, access.holder)};
    }
    return {PortOpenError::Other,
            text("%1 could not be opened as a serial port. Check that it is the serial port the controller is "
                 "connected to.")
                .arg(portLabel(name, access))};
}
