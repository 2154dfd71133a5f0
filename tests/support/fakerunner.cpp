/*
 * Records each requested start; the fake process ends only when a test calls stop(), finish() or
 * refuseStart().
 */
#include "support/fakerunner.h"

QString FakeRunner::locate(const QString &program) const
{
    return installed ? QStringLiteral("/usr/bin/") + program : QString();
}

void FakeRunner::start(const QString &program, const QStringList &arguments)
{
    starts.append({program, arguments});
    m_running = true;
}

void FakeRunner::stop()
{
    ++stops;
    // Stopping an idle runner counts the stop but emits nothing. A running one ends as killed,
    // with exit code 9.
    if (m_running) {
        m_running = false;
        emit finished(9, true); // killed
    }
}

void FakeRunner::finish(int exitCode)
{
    m_running = false;
    emit finished(exitCode, false);
}

void FakeRunner::refuseStart(const QString &reason)
{
    m_running = false;
    emit failedToStart(reason);
}
