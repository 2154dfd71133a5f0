#include "fuzzcheck.h"

#include "files/journalentry.h"

#include <cstdlib>

// The journal reader. A journal is read when a building is handed over, after
// any crash and from any version of the tool, so each line is taken on its
// own: every line that is not blank is either an entry or one warning, a
// damaged line never costs the lines after it, and an entry written again
// reads back as the same entry.
//
// Input: the journal's bytes.

namespace {

constexpr int kLargestZoneOffset = 14 * 3600;

const QByteArray kGoodLine
    = R"({"time":"2026-12-13T09:15:30.000+01:00","program":"kalvenor-cli","serial":"K-1","job":"save"})";

bool survivesUtf8(const QString &text)
{
    return QString::fromUtf8(text.toUtf8()) == text;
}

bool survivesUtf8(const JournalEntry &entry)
{
    QStringList texts {entry.program, entry.port, entry.serial, entry.product, entry.firmware, entry.firmwareAfter,
        entry.job, entry.message};
    texts << entry.backups;
    for (const JournalFile &file : entry.files)
        texts << file.path << file.sha256;
    for (const QString &text : texts) {
        if (!survivesUtf8(text))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const JournalContents read = parseJournal(contents);

    qsizetype lines = 0;
    for (const QByteArray &line : contents.toByteArray().split('\n'))
        lines += line.trimmed().isEmpty() ? 0 : 1;
    FUZZ_CHECK(read.entries.size() + read.warnings.size() == lines,
        QStringLiteral("%1 lines gave %2 entries and %3 warnings")
            .arg(lines)
            .arg(read.entries.size())
            .arg(read.warnings.size()));

    for (const JournalEntry &entry : read.entries) {
        FUZZ_CHECK(entry.time.isValid() && !entry.job.isEmpty(), QStringLiteral("an entry without time or job"));
        // Real zones lie within 14 hours of UTC; text that no program wrote
        // (lone surrogates, other offsets) need not come back the same.
        if (!survivesUtf8(entry) || std::abs(entry.time.offsetFromUtc()) > kLargestZoneOffset)
            continue;
        const QByteArray line = journalLine(entry);
        FUZZ_CHECK(line.count('\n') == 1 && line.endsWith('\n'), printable(line));
        const JournalContents again = parseJournal(line);
        FUZZ_CHECK(again.entries.size() == 1 && again.entries[0] == entry,
            QStringLiteral("written again and read back differently: ") + printable(line));
    }

    // Whatever a crash left, the next program's line is read.
    const JournalContents after = parseJournal(contents.toByteArray() + '\n' + kGoodLine + '\n');
    FUZZ_CHECK(after.entries.size() == read.entries.size() + 1 && after.entries.last().serial == QLatin1String("K-1"),
        QStringLiteral("a good line after the input was lost"));
    return 0;
}
