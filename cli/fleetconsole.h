#pragma once

#include "cli/console.h"

#include <QStringList>

class FleetRun;

// The terminal of a run on several ports: each error line goes into its
// port's report, and on a terminal one live line per port (its activity and
// percentage, then its outcome) stays below everything else that is written.
class FleetConsole : public console::Router
{
public:
    FleetConsole(FleetRun &run, bool live);
    ~FleetConsole() override;

    void errorSaid(const QString &port, const QString &message) override;
    void beforeLine() override;
    void afterLine() override;

    // Draws the live lines again when their text changed.
    void refresh();
    // Takes the live lines down for good.
    void close();

private:
    QStringList liveLines() const;
    void erase();
    void draw();

    FleetRun &m_run;
    bool m_live;
    QStringList m_drawn;
};
