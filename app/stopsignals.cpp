/*
 * Turns stop signals into a Qt signal through a socket pair. The signal handler only writes one
 * byte to one end. A socket notifier on the other end runs onSignal in the event loop, which
 * drains the bytes, marks the stop received and emits stopRequested. The pair and the installed
 * object are process-wide, so the set-up runs once per process.
 */
#include "app/stopsignals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
QPointer<StopSignals> g_installed;

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{ }

StopSignals *StopSignals::install(QObject *parent)
{
    // An open pair means install already ran. g_installed is a QPointer, so this returns nullptr
    // once that object has been deleted.
    if (g_signalPipe[0] >= 0)
        return g_installed;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return nullptr;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return nullptr;
    }
    ::signal(SIGPIPE, SIG_IGN);
    auto *stop = new StopSignals(parent);
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, stop);
    connect(notifier, &QSocketNotifier::activated, stop, &StopSignals::onSignal);
    g_installed = stop;
    return stop;
}

void StopSignals::onSignal()
{
    // One read takes up to 16 pending bytes, so signals that arrive close together can give a
    // single stopRequested.
    char bytes[16];
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], bytes, sizeof bytes);
    m_received = true;
    emit stopRequested();
}
