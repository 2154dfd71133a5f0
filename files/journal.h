#pragma once

#include "files/journalentry.h"

#include <QString>
#include <functional>

class DeviceLink;

// The commissioning journal on disk: journal.jsonl in the folder the window
// and the command-line tool share for their backups, so both programs (and
// several of either, one per port) append to one file.
//
// An entry is appended with one write under an exclusive lock and flushed to
// the disk before the lock is released: two programs appending at once never
// interleave their lines, and a crash loses at most the line being written.
class Journal
{
public:
    static inline const QString kFileName = QStringLiteral("journal.jsonl");

    explicit Journal(QString path = defaultPath());

    // journal.jsonl beside the shared backups folder, whichever program asks.
    static QString defaultPath();
    QString path() const { return m_path; }

    // Appends the entry as one line; the folder is created when missing. A
    // line left unfinished by a crash is closed first, so only it is lost.
    // Empty on success, else why nothing was appended.
    QString append(const JournalEntry &entry) const;

    // Every entry, with a warning for each damaged line. A journal that does
    // not exist yet has no entries and no warnings; one that cannot be read
    // has a warning saying why.
    JournalContents read() const;

private:
    QString m_path;
};

// An entry for `job` on the controller of `link` as its tables stand now:
// the time, this program, the port, the serial number, the product and the
// firmware version. The job adds its files, registers and outcome.
JournalEntry journalEntryFor(const DeviceLink &link, const QString &job);

// Appends to the shared journal; a journal that cannot be written is
// reported and never stops the job that was done.
void recordInJournal(const JournalEntry &entry);

// Where recordInJournal reports a journal it could not write: by default a
// warning of the category kalvenor.journal; kalvenor-cli says it on standard
// error like every other problem.
void setJournalProblemReporter(std::function<void(const QString &problem)> report);
