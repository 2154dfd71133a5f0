/*
 * Converts journal entries to JSON lines and back, and fingerprints the files they name. Outcomes
 * map to and from their names through one table. journalLine writes every field except an empty
 * firmwareAfter. parseJournal splits the bytes at line feeds, trims each line and skips damaged
 * ones with a numbered warning, so later entries survive a broken line. journalFile records a file
 * as its absolute path and a SHA-256 hex digest.
 */
#include "files/journalentry.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct OutcomeName
{
    JournalEntry::Outcome outcome;
    const char *name;
};
// Both directions read this table, so adding a row is enough for a new outcome to be written and
// read.
constexpr OutcomeName kOutcomeNames[] = {
    {JournalEntry::Outcome::Ok, "ok"},
    {JournalEntry::Outcome::Failed, "failed"},
    {JournalEntry::Outcome::Cancelled, "cancelled"},
};

// A line whose outcome is unknown to this version (a later one wrote it)
// is still listed; it is not taken for a success.
JournalEntry::Outcome outcomeFromName(const QString &name)
{
    for (const OutcomeName &known : kOutcomeNames) {
        if (name == QLatin1String(known.name))
            return known.outcome;
    }
    // A line with no outcome key gives an empty name, which also ends here as Failed.
    return JournalEntry::Outcome::Failed;
}

QString isoTime(const QDateTime &time)
{
    // Converting to a fixed offset makes the written time carry its UTC offset, so entries from
    // different time zones still compare.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void putText(QJsonObject &object, const char *key, const QString &value)
{
    // A missing key reads back as an empty string, so leaving it out does not change the entry
    // when it is read again.
    if (!value.isEmpty())
        object.insert(QLatin1String(key), value);
}

QString warning(int lineNumber, const char *why)
{
    // The reason is translated on its own so the same sentence frame serves every kind of damage.
    return QCoreApplication::translate("Journal", "line %1 of the journal is damaged (%2) and was skipped")
        .arg(lineNumber)
        .arg(QCoreApplication::translate("Journal", why));
}

} // namespace

QString outcomeName(JournalEntry::Outcome outcome)
{
    for (const OutcomeName &known : kOutcomeNames) {
        if (known.outcome == outcome)
            return QLatin1String(known.name);
    }
    // Reached only for an outcome missing from the table.
    return {};
}

QByteArray journalLine(const JournalEntry &entry)
{
    QJsonObject object;
    // These keys are written even when empty, so a script always finds them; only firmwareAfter is
    // optional.
    object.insert(QLatin1String("time"), isoTime(entry.time));
    object.insert(QLatin1String("program"), entry.program);
    object.insert(QLatin1String("port"), entry.port);
    object.insert(QLatin1String("serial"), entry.serial);
    object.insert(QLatin1String("product"), entry.product);
    object.insert(QLatin1String("firmware"), entry.firmware);
    putText(object, "firmwareAfter", entry.firmwareAfter);
    object.insert(QLatin1String("job"), entry.job);
    QJsonArray files;
    for (const JournalFile &file : entry.files)
        files.append(QJsonObject {{QLatin1String("path"), file.path}, {QLatin1String("sha256"), file.sha256}});
    object.insert(QLatin1String("files"), files);
    object.insert(QLatin1String("backups"), QJsonArray::fromStringList(entry.backups));
    QJsonArray registers;
    for (int index : entry.registers)
        registers.append(index);
    object.insert(QLatin1String("registers"), registers);
    object.insert(QLatin1String("outcome"), outcomeName(entry.outcome));
    object.insert(QLatin1String("message"), entry.message);
    // Compact JSON escapes every line break inside a value, so the entry
    // stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

JournalContents parseJournal(QByteArrayView contents)
{
    JournalContents parsed;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < contents.size()) {
        // The last line may lack its line feed; it then runs to the end of the bytes.
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        // Trimming drops a carriage return and surrounding spaces, so CR LF line endings and
        // indented lines parse the same way.
        const QByteArrayView line = contents.sliced(start, end - start).trimmed();
        // After the last line start passes the size, which ends the loop.
        start = end + 1;
        // Blank lines are counted too, so warning numbers match the lines as an editor shows them.
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
        // A line cut short by a crash, such as {"time":"2 with no closing brace, fails here and is
        // skipped; the lines after it are still read.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            parsed.warnings << warning(lineNumber, "no complete JSON object");
            continue;
        }
        const QJsonObject object = document.object();
        JournalEntry entry;
        // Only time and job are required; every other field may be missing and then reads as
        // empty.
        entry.time = QDateTime::fromString(object.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
        entry.job = object.value(QLatin1String("job")).toString();
        if (!entry.time.isValid() || entry.job.isEmpty()) {
            parsed.warnings << warning(lineNumber, "no time or no job");
            continue;
        }
        entry.program = object.value(QLatin1String("program")).toString();
        entry.port = object.value(QLatin1String("port")).toString();
        entry.serial = object.value(QLatin1String("serial")).toString();
        entry.product = object.value(QLatin1String("product")).toString();
        entry.firmware = object.value(QLatin1String("firmware")).toString();
        entry.firmwareAfter = object.value(QLatin1String("firmwareAfter")).toString();
        // A files element that is not an object yields a JournalFile with empty path and hash
        // rather than being dropped.
        for (const QJsonValue &file : object.value(QLatin1String("files")).toArray()) {
            const QJsonObject fileObject = file.toObject();
            entry.files << JournalFile {fileObject.value(QLatin1String("path")).toString(),
                fileObject.value(QLatin1String("sha256")).toString()};
        }
        for (const QJsonValue &backup : object.value(QLatin1String("backups")).toArray())
            entry.backups << backup.toString();
        for (const QJsonValue &index : object.value(QLatin1String("registers")).toArray())
            entry.registers << index.toInt();
        entry.outcome = outcomeFromName(object.value(QLatin1String("outcome")).toString());
        entry.message = object.value(QLatin1String("message")).toString();
        parsed.entries << entry;
    }
    return parsed;
}

JournalFile journalFile(const QString &path, QByteArrayView bytes)
{
    // toHex gives lower-case digits. Empty bytes still produce a digest, so a caller that could
    // not read the file must not pass it here for a hash.
    return {QFileInfo(path).absoluteFilePath(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
}
