/*
 * Turns bossac's raw console output into lines and reads progress from them. The splitter carries
 * an unfinished tail from one chunk to the next. The parser accepts only a complete bar line with
 * sensible numbers.
 */
#include "firmware/bossacoutput.h"

#include <QRegularExpression>

std::optional<BossacProgress> parseBossacProgress(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\[[= ]*\]\s+(\d{1,3})%\s+\((\d+)/(\d+) pages\)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // A page count too long for an int is not bossac's: read as 0 it would
    // pass for the start of a write.
    bool pagesRead = false;
    bool totalRead = false;
    BossacProgress progress;
    progress.percent = match.captured(1).toInt();
    progress.pages = match.captured(2).toInt(&pagesRead);
    progress.totalPages = match.captured(3).toInt(&totalRead);
    // Three digits allow up to 999 percent, so values above 100 are rejected. A count above the
    // total, such as "(130/128 pages)", is rejected too.
    if (!pagesRead || !totalRead || progress.percent > 100 || progress.pages > progress.totalPages)
        return std::nullopt;
    return progress;
}

QStringList OutputLineSplitter::feed(const QByteArray &chunk)
{
    m_tail += chunk;
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_tail.size(); ++i) {
        const char c = m_tail[i];
        if (c != '\r' && c != '\n')
            continue;
        // A "\r\n" pair yields no empty line: at the second separator i equals start, so nothing
        // is added.
        if (i > start)
            lines << QString::fromLocal8Bit(m_tail.mid(start, i - start));
        start = i + 1;
    }
    // Only the bytes after the last separator stay, as the tail for the next chunk.
    m_tail.remove(0, start);
    return lines;
}

QStringList OutputLineSplitter::flush()
{
    QStringList lines;
    if (!m_tail.isEmpty())
        lines << QString::fromLocal8Bit(m_tail);
    m_tail.clear();
    return lines;
}
