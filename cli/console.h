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

} // namespace console
