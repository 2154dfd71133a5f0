/*
 * Prints the journal. It reads the journal file, reports each warning with the file's path, keeps
 * the entries that pass the serial and --since filter, and prints them either as one JSON line
 * each or as an aligned table of selected columns. An unparsable --since date is a usage error. An
 * empty selection is reported on standard error but still exits with success.
 */
#include "cli/commands.h"

#include "cli/console.h"
#include "cli/exitcode.h"
#include "files/journal.h"
#include "files/journalview.h"

#include <algorithm>

namespace {

// The columns a terminal shows; --json holds every field.
constexpr int kTableColumns[] = {0, 2, 3, 4, 5, 6, 7, 8, 11};

void printTable(const QList<JournalEntry> &entries)
{
    QList<QStringList> rows {journalColumns()};
    for (const JournalEntry &entry : entries)
        rows << journalRow(entry);
    QList<qsizetype> widths;
    // Widths also count the header row, so every column is at least as wide as its title.
    for (int column : kTableColumns) {
        qsizetype width = 0;
        for (const QStringList &row : rows)
            width = std::max(width, row[column].size());
        widths << width;
    }
    for (const QStringList &row : rows) {
        QStringList cells;
        for (qsizetype i = 0; i < widths.size(); ++i)
            cells << row[kTableColumns[i]].leftJustified(widths[i]);
        // trimmed removes the padding after the last column and any trailing blanks.
        console::out(cells.join(QStringLiteral("  ")).trimmed());
    }
}

} // namespace

int runJournal(const JournalQuery &query)
{
    JournalFilter filter {query.serial, {}};
    if (!query.since.isEmpty()) {
        filter.since = parseJournalDate(query.since);
        if (!filter.since.isValid()) {
            console::err(
                QStringLiteral("--since needs a date as 2026-12-13 or 2026-12-13T08:30, not '%1'").arg(query.since));
            return kExitUsage;
        }
    }
    const Journal journal;
    const JournalContents contents = journal.read();
    for (const QString &warning : contents.warnings)
        console::err(QStringLiteral("%1: %2").arg(journal.path(), warning));
    const QList<JournalEntry> entries = selectEntries(contents.entries, filter);
    if (query.json) {
        for (const JournalEntry &entry : entries)
            console::out(QString::fromUtf8(journalLine(entry)).chopped(1));
        return kExitOk;
    }
    if (entries.isEmpty()) {
        console::err(
            QStringLiteral("no journal entries%1 in %2")
                .arg(query.serial.isEmpty() ? QString() : QStringLiteral(" for %1").arg(query.serial), journal.path()));
        return kExitOk;
    }
    printTable(entries);
    return kExitOk;
}
