/*
 * Turns ended write sequences and configuration saves into journal entries and appends them to the
 * shared journal. Each entry starts from journalEntryFor, takes the job's files and backups, and
 * takes the outcome's confirmed registers and message. JobJournal pairs each sequence with its own
 * WriteWatch: the watch is connected first and started with the caller's start function, and its
 * finished signal journals the outcome and disposes of the watch.
 */
#include "files/jobjournal.h"

#include "files/journal.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <QFile>

JournalEntry writeJournalEntry(const DeviceLink &link, const JournalJob &job, const WriteOutcome &outcome)
{
    JournalEntry entry = journalEntryFor(link, job.job);
    entry.files = job.files;
    entry.backups = job.backups;
    entry.registers = outcome.confirmedRegisters;
    // Only a complete outcome counts as Ok; every other end, an interruption included, is recorded
    // as Failed.
    entry.outcome = outcome.complete() ? JournalEntry::Outcome::Ok : JournalEntry::Outcome::Failed;
    // "Defaults" and the like write no register: the controller's answer to
    // the command is all there is to report.
    if (outcome.complete() && outcome.writes() == 0 && outcome.answered > 0)
        entry.message = QCoreApplication::translate("Journal", "The controller confirmed the command.");
    else
        entry.message = describeWriteOutcome(outcome, link.portName());
    return entry;
}

void journalWrite(const DeviceLink &link, const JournalJob &job, const WriteOutcome &outcome)
{
    recordInJournal(writeJournalEntry(link, job, outcome));
}

void journalSave(const DeviceLink &link, const QString &path, const QByteArray &contents, const QString &error)
{
    JournalEntry entry = journalEntryFor(link, QStringLiteral("save"));
    // A successful save lists the file with the hash of the bytes written; a failed one lists no
    // file and carries the path and reason in the message instead.
    if (error.isEmpty()) {
        entry.files << journalFile(path, contents);
        entry.message = QCoreApplication::translate("Journal", "Configuration saved.");
    } else {
        entry.outcome = JournalEntry::Outcome::Failed;
        entry.message = QCoreApplication::translate("Journal", "%1 was not written: %2").arg(path, error);
    }
    recordInJournal(entry);
}

JournalFile journalFileOnDisk(const QString &path)
{
    QFile file(path);
    // Only the absolute path is taken from journalFile here, because hashing empty bytes would
    // still give a digest and would pass for a file that was read.
    if (!file.open(QIODevice::ReadOnly))
        return {journalFile(path, {}).path, {}};
    return journalFile(path, file.readAll());
}

JobJournal::JobJournal(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{ }

// One watch per sequence: the next sequence's start ends the watch of one
// still running, which then journals it as interrupted.
void JobJournal::run(const JournalJob &job, const std::function<void()> &startSequence)
{
    // The watch is a child of this object, and the job is captured by value so the handler does
    // not depend on the caller's copy. deleteLater is used because the watch is still emitting
    // finished when the handler runs.
    auto *watch = new WriteWatch(m_link, this);
    connect(watch, &WriteWatch::finished, this, [this, watch, job](const WriteOutcome &outcome) {
        journalWrite(m_link, job, outcome);
        watch->deleteLater();
    });
    // Starting only after the connect means even a sequence that ends at once is journaled.
    watch->start(startSequence);
}
