#include "link/portholder.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#endif

QString findPortHolder(const QString &devicePath)
{
#ifdef Q_OS_LINUX
    // Each process lists its open files in /proc/<pid>/fd; the one whose
    // entry is the same device node holds the port. Device numbers are
    // compared, so links and other names of the node match too.
    struct stat device{};
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0 || !S_ISCHR(device.st_mode))
        return {};
    const QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            struct stat open{};
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &open) != 0)
                continue;
            if (!S_ISCHR(open.st_mode) || open.st_rdev != device.st_rdev)
                continue;
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            QString program;
            if (comm.open(QIODevice::ReadOnly))
                program = QString::fromLocal8Bit(comm.readAll()).trimmed();
            if (program.isEmpty())
                return QStringLiteral("process %1").arg(pid);
            return QStringLiteral("%1, process %2").arg(program, pid);
        }
    }
#else
    Q_UNUSED(devicePath);
#endif
    return {};
}
