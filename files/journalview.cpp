/*
 * Turns journal entries into what people read. selectEntries filters them by serial number and
 * start time. historyFirst puts the newest first and moves one controller's entries to the front.
 * journalColumns and journalRow give captions and cells in the same order, and journalCsv joins
 * both into CSV text. Serial numbers are compared without regard to case throughout.
 */
#include "files/journalview.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Captions are looked up in the "Journal" translation context, so the table and the CSV header
// share one set of translations.
QString tr(const char *source)
{
    return QCoreApplication::translate("Journal", source);
}

bool sameSerial(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString firmwareCell(const JournalEntry &entry)
{
    // A firmware that did not change, or whose later version is unknown, shows alone; otherwise
    // the cell reads "1.2 -> 1.3".
    if (entry.firmwareAfter.isEmpty() || entry.firmwareAfter == entry.firmware)
        return entry.firmware;
    return entry.firmware + QStringLiteral(" -> ") + entry.firmwareAfter;
}

QString filesCell(const JournalEntry &entry)
{
    QStringList files;
    // Each file becomes "path (sha256 digest)", and the files are joined with "; ". An entry
    // without files gives an empty cell.
    for (const JournalFile &file : entry.files)
        files << QStringLiteral("%1 (sha256 %2)").arg(file.path, file.sha256);
    return files.join(QStringLiteral("; "));
}

QString registersCell(const JournalEntry &entry)
{
    QStringList indexes;
    for (int index : entry.registers)
        indexes << QString::number(index);
    return indexes.join(QLatin1Char(' '));
}

QByteArray csvField(const QString &text)
{
    QByteArray field = text.toUtf8();
    // Only a field holding a comma, quote, CR or LF is quoted. Inside it each quote is doubled, so
    // a"b is written as "a""b".
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    field.replace('"', "\"\"");
    return '"' + field + '"';
}

QByteArray csvLine(const QStringList &cells)
{
    QByteArrayList fields;
    for (const QString &cell : cells)
        fields << csvField(cell);
    // Every line ends in CR LF, the header and the last record included.
    return fields.join(',') + "\r\n";
}

} // namespace

QDateTime parseJournalDate(const QString &text)
{
    // Only a valid date of exactly ten characters means the start of that day. Anything else goes
    // to the ISO date-time parse, which gives an invalid QDateTime when it fails.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QList<JournalEntry> selectEntries(const QList<JournalEntry> &entries, const JournalFilter &filter)
{
    QList<JournalEntry> selected;
    for (const JournalEntry &entry : entries) {
        if (!filter.serial.isEmpty() && !sameSerial(entry.serial, filter.serial))
            continue;
        // An entry stamped exactly at `since` is kept, and an invalid `since` lets every entry
        // through.
        if (filter.since.isValid() && entry.time < filter.since)
            continue;
        selected << entry;
    }
    return selected;
}

QList<JournalEntry> historyFirst(const QList<JournalEntry> &entries, const QString &serial)
{
    // The reversed copy turns the journal's order around, so the newest entry comes first.
    QList<JournalEntry> ordered(entries.crbegin(), entries.crend());
    // The stable partition keeps the newest-first order within both groups. For example, C(x),
    // B(y), A(x) with serial x becomes C, A, B.
    if (!serial.isEmpty())
        std::stable_partition(ordered.begin(), ordered.end(),
            [&serial](const JournalEntry &entry) { return sameSerial(entry.serial, serial); });
    return ordered;
}

QStringList journalColumns()
{
    return {tr("Time"), tr("Program"), tr("Port"), tr("Serial"), tr("Product"), tr("Firmware"), tr("Job"),
        tr("Outcome"), tr("Files"), tr("Backups"), tr("Registers"), tr("Message")};
}

QStringList journalRow(const JournalEntry &entry)
{
    // The cells must stay in the order of journalColumns. The time is written in ISO form without
    // milliseconds.
    return {entry.time.toString(Qt::ISODate), entry.program, entry.port, entry.serial, entry.product,
        firmwareCell(entry), entry.job, outcomeName(entry.outcome), filesCell(entry),
        entry.backups.join(QStringLiteral("; ")), registersCell(entry), entry.message};
}

QByteArray journalCsv(const QList<JournalEntry> &entries)
{
    QByteArray csv = csvLine(journalColumns());
    for (const JournalEntry &entry : entries)
        csv += csvLine(journalRow(entry));
    return csv;
}
