/*
 * Turns SIGINT and SIGTERM into the stopRequested Qt signal. The handler writes one byte to a
 * socket pair kept in a file-level array. A notifier on the other end reads that byte in the event
 * loop, sets the flag and emits. The destructor restores the default handlers before closing both
 * ends.
 */
#include "cli/stopsignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    // write is async-signal-safe, so it is the only call the handler makes.
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}

void handleStopSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

StopSignal::StopSignal(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_stopPipe) != 0)
        return; // the signals keep their default: the program just ends
    m_notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Each activation reads one byte, so each signal delivered produces one emit.
        [[maybe_unused]] const ssize_t n = ::read(g_stopPipe[0], &byte, 1);
        m_requested = true;
        emit stopRequested();
    });
    handleStopSignals(onStopSignal);
}

StopSignal::~StopSignal()
{
    if (!m_notifier)
        return;
    // The default handlers come back before the descriptors are closed, so a late signal never
    // writes to a closed end.
    handleStopSignals(SIG_DFL);
    delete m_notifier;
    ::close(g_stopPipe[0]);
    ::close(g_stopPipe[1]);
    g_stopPipe[0] = g_stopPipe[1] = -1;
}
