#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// bossac's console output. Progress is redrawn in place: each update starts
// with a carriage return and has no line feed, "[====      ] 45% (58/128 pages)".

struct BossacProgress
{
    int percent = 0;
    int pages = 0;
    int totalPages = 0;
};

// The progress of one output line, or nothing for any other line.
std::optional<BossacProgress> parseBossacProgress(const QString &line);

// Cuts the output stream into lines at carriage returns and line feeds, so
// every progress redraw is a line of its own; keeps an unfinished tail for
// the next chunk. Empty lines are dropped.
class OutputLineSplitter
{
public:
    QStringList feed(const QByteArray &chunk);
    // The unfinished tail as a line, when the program has ended.
    QStringList flush();
    // The line being written now: bossac's progress redraw stays here until
    // the next one starts.
    QString pending() const { return QString::fromLocal8Bit(m_tail); }

private:
    QByteArray m_tail;
};
