/*
 * Writes the tool's result lines to standard output and its messages to standard error, optionally
 * through a Router installed with setRouter. With a router, each line is first handed to it under
 * a port and may stop there. Otherwise it is written with the port's name as a prefix. A line's
 * port is the one the innermost live PortScope names, else the running fiber's name. Without a
 * router, lines carry no prefix.
 */
#include "cli/console.h"

#include "app/fiber.h"
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace console {

namespace {

Router *g_router = nullptr;
// Empty while no PortScope with a non-empty port is alive.
QString g_scopedPort;

void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString currentPort()
{
    if (!g_scopedPort.isEmpty())
        return g_scopedPort;
    if (const Fiber *fiber = Fiber::current())
        return fiber->name();
    return QString();
}

QString portPrefix(const QString &port)
{
    return port.isEmpty() ? QString() : port + QStringLiteral(": ");
}

} // namespace

void out(const QString &line)
{
    if (g_router) {
        g_router->outSaid(currentPort(), line);
        if (!g_router->writesStreams())
            return;
        g_router->beforeLine();
    }
    // Without a router no prefix is written, even inside a fiber, so a single-port run prints bare
    // lines.
    write(stdout, portPrefix(g_router ? currentPort() : QString()) + line + QLatin1Char('\n'));
    if (g_router) {
        // With a router, stdout is flushed before afterLine, so the live display is redrawn below
        // a line already on screen.
        std::fflush(stdout);
        g_router->afterLine();
    }
}

void err(const QString &message)
{
    // The port is looked up once and used for both the router and the prefix.
    const QString port = g_router ? currentPort() : QString();
    if (g_router) {
        g_router->errorSaid(port, message);
        if (!g_router->writesStreams())
            return;
        g_router->beforeLine();
    }
    // Results written so far go out first, so both streams read in order on
    // a terminal.
    std::fflush(stdout);
    write(stderr, portPrefix(port) + QStringLiteral("kalvenor-cli: ") + message + QLatin1Char('\n'));
    std::fflush(stderr);
    if (g_router)
        g_router->afterLine();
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

bool stdoutIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

void setRouter(Router *router)
{
    g_router = router;
}

PortScope::PortScope(const QString &port)
    : m_previous(g_scopedPort)
{
    // An empty port leaves the outer scope's port in force; the destructor then restores that same
    // value, so nested scopes unwind in order.
    if (!port.isEmpty())
        g_scopedPort = port;
}

PortScope::~PortScope()
{
    g_scopedPort = m_previous;
}

bool stdinIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool askYesNo(const QString &question)
{
    write(stderr, question + QStringLiteral(" [y/N] "));
    std::fflush(stderr);
    QTextStream in(stdin);
    // At the end of input readLine gives an empty string, which matches neither answer, so it
    // counts as No.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace console
