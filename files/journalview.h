#pragma once

#include "files/journalentry.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The journal as people read it: picked by serial number and date, as rows
// of a table and as CSV. kalvenor-cli journal and Tools > Journal show the
// same columns.

struct JournalFilter
{
    QString serial; // empty: every controller; else exactly this one, any case
    QDateTime since; // invalid: from the start
};

// "2026-12-13" (from that day's start, local time), "2026-12-13T08:30" (local
// time) or "2026-12-13T08:30:00+01:00". Invalid when the text is none of them.
QDateTime parseJournalDate(const QString &text);

// The entries the filter lets through, in journal order.
QList<JournalEntry> selectEntries(const QList<JournalEntry> &entries, const JournalFilter &filter);

// Newest first, with the entries of `serial` ahead of all others (the
// connected controller's history first); empty serial: newest first only.
QList<JournalEntry> historyFirst(const QList<JournalEntry> &entries, const QString &serial);

// The column captions and one entry's cells in the same order.
QStringList journalColumns();
QStringList journalRow(const JournalEntry &entry);

// A header line and one line per entry, fields quoted where they need it,
// lines ending in CR LF.
QByteArray journalCsv(const QList<JournalEntry> &entries);
