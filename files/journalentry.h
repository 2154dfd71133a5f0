#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One line of the commissioning journal: what one job did to one controller.
// The journal is read by people handing a building over and by scripts, so
// each entry is a JSON object on a line of its own (JSON Lines), and a line
// that was cut short by a crash costs that line only.

struct JournalFile
{
    QString path; // absolute
    QString sha256; // lower-case hex of the bytes written or read
    bool operator==(const JournalFile &) const = default;
};

struct JournalEntry
{
    enum class Outcome { Ok, Failed, Cancelled };

    QDateTime time; // written with its offset from UTC
    QString program; // "kalvenor-config", "kalvenor-cli"
    QString port;
    QString serial; // as the backups name it: "K-1234"
    QString product;
    QString firmware; // the version before the job, "3.12"
    QString firmwareAfter; // after a firmware update; empty when it did not change
    QString job; // "save", "load", "profile", "firmware", ...
    QList<JournalFile> files;
    QStringList backups;
    QList<int> registers; // the registers the controller confirmed as written
    Outcome outcome = Outcome::Ok;
    QString message;

    bool operator==(const JournalEntry &) const = default;
};

QString outcomeName(JournalEntry::Outcome outcome);

// The entry as one line of compact JSON, ending in "\n".
QByteArray journalLine(const JournalEntry &entry);

struct JournalContents
{
    QList<JournalEntry> entries; // in file order
    QStringList warnings; // one per damaged line, naming its number
};

// Every entry of a journal's bytes. Empty lines are passed over; a line that
// is no JSON object, or lacks its time or job, is skipped with a warning.
JournalContents parseJournal(QByteArrayView contents);

// The file as the journal records it: its absolute path and the SHA-256 of
// `bytes` (the bytes that went to or came from the controller).
JournalFile journalFile(const QString &path, QByteArrayView bytes);
