#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace console {

namespace {

void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

void out(const QString &line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void err(const QString &message)
{
    // Results written so far go out first, so both streams read in order on
    // a terminal.
    std::fflush(stdout);
    write(stderr, QStringLiteral("kalvenor-cli: ") + message + QLatin1Char('\n'));
    std::fflush(stderr);
}

void errInPlace(const QString &text)
{
    // Carriage return, the text, then erase whatever a longer earlier text
    // left to the right.
    write(stderr, QLatin1Char('\r') + text + QStringLiteral("\x1b[K"));
    std::fflush(stderr);
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace console
