#include "cli/commands.h"

#include "app/stopsignals.h"
#include "app/stringtable.h"
#include "app/waitloop.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/diagnostics.h"
#include "device/navigation.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {

QString csvHeader()
{
    QStringList columns {QStringLiteral("timestamp")};
    for (int k = 0; k < sensors::kSensorCount; ++k)
        columns << sensors::label(k);
    return columns.join(QLatin1Char(','));
}

// A value a reply did not refresh stays empty: a script must not take the
// previous pass's value for a new reading.
QString csvRow(const QDateTime &time, const SensorSample &sample)
{
    QStringList columns {time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))};
    for (int k = 0; k < sensors::kSensorCount; ++k)
        columns << (sample.fresh[k] ? QString::number(double(sample.values[k]), 'f', 3) : QString());
    return columns.join(QLatin1Char(','));
}

bool stopped(const StopSignals *stop)
{
    return stop && stop->received();
}

// Waits until `ms` have passed since `started`, or a stop is requested.
void waitUntilNextPass(const QElapsedTimer &started, int ms, const StopSignals *stop)
{
    const qint64 left = ms - started.elapsed();
    if (left <= 0 || stopped(stop))
        return;
    WaitLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(left), &loop, &WaitLoop::quit);
    if (stop)
        QObject::connect(stop, &StopSignals::stopRequested, &loop, &WaitLoop::quit);
    loop.exec();
}

} // namespace

int runWatch(CliSession &session, int count, int intervalMs)
{
    DeviceLink &link = session.link();
    Navigation nav(link, stringtable::BuiltInText);
    DiagnosticsPage page(link, nav);
    // Without the handlers (the system refused them) Ctrl-C just ends the
    // program, as it would any other.
    const StopSignals *stop = StopSignals::install(&session);

    console::out(csvHeader());
    std::fflush(stdout);
    bool someMissing = false;
    for (int rows = 0; count == 0 || rows < count; ++rows) {
        QElapsedTimer started;
        started.start();
        const SequenceResult pass = session.run([&](DeviceLink &) { page.SensorPoll(); }, QStringLiteral("watch"));
        if (pass.connectionLost || !pass.anyAnswered() || pass.gaveUp)
            return CliSession::reportIncomplete(pass);
        const SensorSample sample = page.sensorSample();
        console::out(csvRow(QDateTime::currentDateTime(), sample));
        std::fflush(stdout); // a row as soon as it is read, also into a pipe
        if (!pass.complete()) {
            someMissing = true;
            console::err(
                QStringLiteral("no reply to %1; left empty").arg(pass.unanswered().join(QStringLiteral(", "))));
        }
        if (stopped(stop))
            break;
        if (count == 0 || rows + 1 < count)
            waitUntilNextPass(started, intervalMs, stop);
        if (stopped(stop))
            break;
    }
    return someMissing ? kExitNoAnswer : kExitOk;
}
