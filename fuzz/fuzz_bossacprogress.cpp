#include "arrivalsizes.h"
#include "fuzzcheck.h"

#include "firmware/bossacoutput.h"

#include <QList>
#include <QRegularExpression>

// bossac's output, cut into lines and read for its progress. The output is
// another program's and may hold anything; the wizard's progress bar must
// only ever get a share from 0 to 100 % of pages that exist.
//
// Input: a byte that seeds the chunk sizes, then the output stream.

namespace {

QStringList linesOf(const QByteArray &stream)
{
    OutputLineSplitter splitter;
    return splitter.feed(stream) + splitter.flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // However the output arrives, the same lines come out.
    OutputLineSplitter splitter;
    ArrivalSizes sizes(data[0], 64);
    QStringList lines;
    for (qsizetype pos = 0; pos < stream.size();) {
        const QByteArray chunk = stream.mid(pos, sizes.next());
        pos += chunk.size();
        lines += splitter.feed(chunk);
    }
    lines += splitter.flush();
    FUZZ_CHECK(lines == linesOf(stream), QStringLiteral("lines depend on the chunks: ") + printable(stream));

    for (const QString &line : lines) {
        FUZZ_CHECK(!line.isEmpty() && !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
            QStringLiteral("a line with a line end or none at all"));
        const std::optional<BossacProgress> progress = parseBossacProgress(line);
        if (!progress)
            continue;
        FUZZ_CHECK(progress->percent >= 0 && progress->percent <= 100, line);
        FUZZ_CHECK(progress->pages >= 0 && progress->pages <= progress->totalPages, line);
        // The figures are the ones the line shows (leading zeros aside), not
        // a stand-in for digits that could not be read.
        static const QRegularExpression figures(QStringLiteral(R"(([0-9]+)%\s+\(([0-9]+)/([0-9]+) pages\))"));
        const QRegularExpressionMatch shown = figures.match(line);
        FUZZ_CHECK(shown.hasMatch(), QStringLiteral("progress read from a line without its figures: ") + line);
        FUZZ_CHECK(shown.captured(1).toLongLong() == progress->percent
                && shown.captured(2).toLongLong() == progress->pages
                && shown.captured(3).toLongLong() == progress->totalPages,
            QStringLiteral("%1% (%2/%3) read from ")
                    .arg(progress->percent)
                    .arg(progress->pages)
                    .arg(progress->totalPages)
                + line);
    }
    return 0;
}
