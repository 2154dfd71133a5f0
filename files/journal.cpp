/*
 * Appends journal entries to one file shared by several processes and reads them back. LockedFile
 * wraps the POSIX calls. It opens for appending, holds an exclusive flock until it is destroyed,
 * writes in a retrying loop and fsyncs, so each append happens wholly under one lock.
 * recordInJournal builds a Journal at the default path for every entry. Any failure goes to the
 * reporter held in a function-local static, or otherwise to a logged warning.
 */
#include "files/journal.h"

#include "device/identity.h"
#include "files/backupfiles.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcJournal, "kalvenor.journal")

std::function<void(const QString &)> &problemReporter()
{
    // Empty until setJournalProblemReporter stores one; recordInJournal checks it before each
    // call.
    static std::function<void(const QString &)> report;
    return report;
}

QString text(const char *source)
{
    return QCoreApplication::translate("Journal", source);
}

QString systemError()
{
    // Reads errno as it stands, so it has to be called straight after the failing system call,
    // before anything else can overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Holds the file open and exclusively locked; closing releases the lock.
class LockedFile
{
public:
    explicit LockedFile(const QString &path)
    {
        // O_APPEND makes each write land at the current end even when another process has appended
        // meanwhile, and O_CREAT creates a missing journal with mode 0644. An open interrupted by
        // a signal is retried.
        do
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            return;
        int locked;
        // LOCK_EX blocks until every other holder has closed its descriptor; an interrupted wait
        // is retried.
        do
            locked = ::flock(m_fd, LOCK_EX);
        while (locked < 0 && errno == EINTR);
        if (locked < 0) {
            // close may change errno, so the lock error is kept and put back for systemError to
            // report.
            const int lockError = errno;
            ::close(m_fd);
            m_fd = -1;
            errno = lockError;
        }
    }
    ~LockedFile()
    {
        // Closing the descriptor releases the flock, so the lock lasts exactly as long as this
        // object.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // A writer that died mid-line left the file without its last line break.
    bool endsMidLine() const
    {
        struct stat info
        {
        };
        // An empty journal, or one whose size cannot be read, is taken as ending cleanly, so no
        // line break is prepended.
        if (::fstat(m_fd, &info) != 0 || info.st_size == 0)
            return false;
        char last = '\n';
        return ::pread(m_fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
    }

    bool writeAll(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // A short write continues from where it stopped. A result of zero counts as failure so
            // the loop cannot spin forever.
            const ssize_t written = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    }

    bool flushToDisk() const { return ::fsync(m_fd) == 0; }

private:
    int m_fd = -1;
};

} // namespace

Journal::Journal(QString path)
    : m_path(std::move(path))
{ }

QString Journal::defaultPath()
{
    // The journal sits in the parent of the backups folder: with backups in /data/backups it is
    // /data/journal.jsonl.
    return QDir(QFileInfo(defaultBackupFolder()).path()).filePath(kFileName);
}

QString Journal::append(const JournalEntry &entry) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // mkpath also succeeds when the folder already exists, so this fails only when it cannot be
    // created.
    if (!QDir().mkpath(folder))
        return text("The journal folder %1 cannot be created.").arg(folder);
    LockedFile file(m_path);
    if (!file.isOpen())
        return text("The journal %1 cannot be opened: %2").arg(m_path, systemError());
    QByteArray line = journalLine(entry);
    // The break closes the cut line, so parseJournal warns about that one line and still reads the
    // new entry.
    if (file.endsMidLine())
        line.prepend('\n');
    // One write: O_APPEND puts it at the end as a whole, and the lock keeps
    // another program's line from coming between two parts of a short write.
    if (!file.writeAll(line))
        return text("The journal %1 cannot be written: %2").arg(m_path, systemError());
    // The fsync happens before the destructor unlocks, so the line is on the disk before another
    // process may append.
    if (!file.flushToDisk())
        return text("The journal %1 cannot be flushed to the disk: %2").arg(m_path, systemError());
    return {};
}

JournalContents Journal::read() const
{
    QFile file(m_path);
    // A journal not yet written is no fault: no entries, no warnings.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        JournalContents failed;
        failed.warnings << text("The journal %1 cannot be read: %2").arg(m_path, file.errorString());
        return failed;
    }
    return parseJournal(file.readAll());
}

JournalEntry journalEntryFor(const DeviceLink &link, const QString &job)
{
    JournalEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.program = QCoreApplication::applicationName();
    entry.port = link.portName();
    entry.serial = backupSerialName(link.tables);
    entry.product = identity::ProductName(link.tables);
    // The version comes with the identity read (the window's "Read"); a job
    // that never asked leaves it empty rather than "0.00".
    if (link.tables.FirmwareVersion != 0)
        entry.firmware = QString::number(link.tables.FirmwareVersion / 100.0, 'f', 2);
    entry.job = job;
    return entry;
}

void recordInJournal(const JournalEntry &entry)
{
    // A fresh Journal on each call takes the lock only for this one entry and always uses the
    // default path.
    const Journal journal;
    const QString error = journal.append(entry);
    if (error.isEmpty())
        return;
    // A registered reporter replaces the log warning; in either case the error goes no further, so
    // the job is not affected.
    if (problemReporter())
        problemReporter()(error);
    else
        qCWarning(lcJournal).noquote() << error;
}

void setJournalProblemReporter(std::function<void(const QString &problem)> report)
{
    problemReporter() = std::move(report);
}
