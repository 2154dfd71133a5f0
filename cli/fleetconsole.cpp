/*
 * Routes the console output of a run on several ports. Error lines are added to the messages of
 * the unit whose port matches, and, when live, one line per unit is kept at the bottom of standard
 * error. Each routed line is written between beforeLine, which erases that block, and afterLine,
 * which draws it again. m_drawn holds the text last drawn, and its line count tells erase how far
 * up to move the cursor. The constructor installs this object as the router, and the destructor
 * closes the block before removing it.
 */
#include "cli/fleetconsole.h"

#include "fleet/fleetrun.h"

#include <cstdio>

namespace {

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

} // namespace

FleetConsole::FleetConsole(FleetRun &run, bool live)
    : m_run(run)
    , m_live(live)
{
    console::setRouter(this);
}

FleetConsole::~FleetConsole()
{
    close();
    console::setRouter(nullptr);
}

void FleetConsole::errorSaid(const QString &port, const QString &message)
{
    for (std::size_t row = 0; row < m_run.units().size(); ++row) {
        if (m_run.units()[row].port == port) {
            // A message for a port that no unit has is not stored anywhere.
            m_run.unit(int(row)).messages << message;
            return;
        }
    }
}

void FleetConsole::beforeLine()
{
    erase();
}

void FleetConsole::afterLine()
{
    draw();
}

void FleetConsole::refresh()
{
    if (!m_live || liveLines() == m_drawn)
        return;
    erase();
    draw();
}

void FleetConsole::close()
{
    erase();
    m_live = false;
}

QStringList FleetConsole::liveLines() const
{
    qsizetype width = 0;
    for (const FleetUnit &unit : m_run.units())
        width = std::max(width, unit.port.size());
    QStringList lines;
    for (const FleetUnit &unit : m_run.units()) {
        QString state = unit.finished() ? unit.outcome() : unit.progress;
        if (state.isEmpty())
            state = QStringLiteral("starting");
        lines << unit.port.leftJustified(width) + QStringLiteral("  ") + state.left(100);
    }
    return lines;
}

void FleetConsole::erase()
{
    if (m_drawn.isEmpty())
        return;
    // Up to the first live line, then clear to the end of the screen.
    writeErr(QStringLiteral("\x1b[%1A\r\x1b[J").arg(m_drawn.size()));
    std::fflush(stderr);
    m_drawn.clear();
}

void FleetConsole::draw()
{
    if (!m_live)
        return;
    // Standard output is flushed first, so lines already written there land above the block rather
    // than under it.
    std::fflush(stdout);
    m_drawn = liveLines();
    for (const QString &line : m_drawn)
        writeErr(line + QLatin1Char('\n'));
    std::fflush(stderr);
}
