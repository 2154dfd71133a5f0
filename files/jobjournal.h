#pragma once

#include "device/writeoutcome.h"
#include "files/journalentry.h"

#include <QObject>
#include <QString>
#include <functional>

class DeviceLink;

// What a job adds to its journal entry besides the controller's identity.
struct JournalJob
{
    QString job;
    QList<JournalFile> files;
    QStringList backups;
};

// The entry for a write sequence that has ended: the registers the
// controller confirmed, "ok" only when every write was confirmed, and the
// window's account of the writes as the message.
JournalEntry writeJournalEntry(const DeviceLink &link, const JournalJob &job, const WriteOutcome &outcome);

// Journals a write sequence that has ended (writeJournalEntry).
void journalWrite(const DeviceLink &link, const JournalJob &job, const WriteOutcome &outcome);

// Journals a configuration file saved from the controller: `contents` as
// written to `path`, or, with `error`, why the file was not written.
void journalSave(const DeviceLink &link, const QString &path, const QByteArray &contents, const QString &error = {});

// The file on disk as the journal records it; the hash is empty when it
// cannot be read.
JournalFile journalFileOnDisk(const QString &path);

// Journals the write sequences of the pages (the main "Write", the comms
// and product configuration "Write", "Defaults", the calibration writes):
// each is watched from its start to its end and then appended as one entry,
// whichever program runs it. A sequence replaced by another before its end
// is journaled as failed.
class JobJournal : public QObject
{
    Q_OBJECT
public:
    explicit JobJournal(DeviceLink &link, QObject *parent = nullptr);

    // Calls `startSequence` (which loads the link's queue) and journals the
    // sequence when it has ended.
    void run(const JournalJob &job, const std::function<void()> &startSequence);

private:
    DeviceLink &m_link;
};
