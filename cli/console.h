#pragma once

#include <QString>

// Output of the command-line tool: results on standard output, everything
// meant for the person (errors, warnings, progress) on standard error, so a
// script can pipe the results without the chatter.
namespace console {

void out(const QString &line);
// Prefixed with the program name, as command-line tools do.
void err(const QString &message);
// Progress that redraws itself in place; only ever written to a terminal.
void errInPlace(const QString &text);
bool stderrIsTerminal();
bool stdoutIsTerminal();

// A run on several ports: every line belongs to a port and starts with its
// name ("ttyUSB0: ..."). The port of a line is the one a PortScope names,
// else the one whose fiber is running.
class Router
{
public:
    virtual ~Router() = default;
    // An error line of a port, for its report.
    virtual void errorSaid(const QString &port, const QString &message) = 0;
    // A result line of a port.
    virtual void outSaid(const QString &port, const QString &line)
    {
        Q_UNUSED(port);
        Q_UNUSED(line);
    }
    // False: the lines go to the router only (a window shows them itself).
    virtual bool writesStreams() const { return true; }
    // Around every line: a live display on the terminal is taken down and
    // drawn again below it.
    virtual void beforeLine() = 0;
    virtual void afterLine() = 0;
};
void setRouter(Router *router);

// The lines written while it lives belong to `port` (code run from the event
// loop on a port's behalf, outside its fiber). An empty port changes nothing.
class PortScope
{
public:
    explicit PortScope(const QString &port);
    ~PortScope();
    PortScope(const PortScope &) = delete;
    PortScope &operator=(const PortScope &) = delete;

private:
    QString m_previous;
};
bool stdinIsTerminal();
// Asks on standard error and reads one line from standard input; true for
// "y" or "yes" (any case), false for anything else or the end of input.
bool askYesNo(const QString &question);

} // namespace console
