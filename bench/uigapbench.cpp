// The window's event loop while the diagnostics page polls.
//
// Opens the main window (offscreen unless a display is given) on the
// in-process simulated controller paced at 9600 baud, selects the
// diagnostics page, ticks both "Poll" boxes with the trend chart on screen,
// and then measures with a 20 ms probe timer the longest gap between two of
// its ticks: how long the user-interface thread was busy at a stretch
// (target under 50 ms). It also reports the sensor passes and chart redraws.

#include "app/session.h"
#include "sim/simulatedport.h"
#include "ui/diagnosticsframe.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/navtabstrip.h"
#include "ui/pagearea.h"
#include "ui/trendchart.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr auto kProbeInterval = std::chrono::milliseconds(20);

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    // The advanced mode shows the diagnostics page.
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("vendor.ini")), "[vendor]\r\nadvanced_code=probe\r\n");
    writeText(
        dir.filePath(QStringLiteral("settings.ini")), "[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=probe\r\n");
    SessionSetup setup;
    setup.settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    setup.vendorPath = dir.filePath(QStringLiteral("vendor.ini"));
    setup.makePort = [](const QString &) -> std::unique_ptr<SerialPort> {
        SimOptions options;
        options.baud = 9600;
        return std::make_unique<SimulatedPort>(options);
    };
    // The simulated controller must be in the list, or the remembered port
    // counts as gone and none is opened.
    setup.listPorts = [] {
        return QList<PortEntry> {{QString::fromLatin1(kSimulatorPortName), QStringLiteral("simulated controller")}};
    };
    AppSession session(std::move(setup));
    WidgetDialogs dialogs;
    Form1 window(session, dialogs);
    window.resize(941, 900);
    window.show();
    runFor(std::chrono::seconds(2));

    session.nav.NavTab1_Click(5);
    runFor(std::chrono::seconds(2));
    auto *pollA2D = window.findChild<QCheckBox *>(QStringLiteral("CheckPollA2D"));
    auto *pollTemps = window.findChild<QCheckBox *>(QStringLiteral("CheckPollTemps"));
    TrendChart *trend = window.pages()->diagnosticsFrame()->trend();
    if (!pollA2D || !pollTemps || !trend) {
        QTextStream(stderr) << "the diagnostics page has no Poll boxes\n";
        return 1;
    }
    pollA2D->click();
    pollTemps->click();
    // The worst case of a long session: every series shown and its ring
    // full with the longest window's points.
    TrendBuffer &buffer = trend->buffer();
    const qint64 now = trend->nowMs();
    for (int s = 0; s < buffer.seriesCount(); ++s) {
        if (auto *shown = window.findChild<QCheckBox *>(QStringLiteral("TrendShow_%1").arg(s)))
            shown->setChecked(true);
        for (int i = 0; i < buffer.capacity(); ++i) {
            const qint64 t = now - TrendBuffer::kWindowMs + i * TrendBuffer::kWindowMs / buffer.capacity();
            buffer.add(s, t, 20.0 + std::sin(i / 50.0) + s);
        }
    }

    int passes = 0;
    QObject::connect(&session.diagnostics, &DiagnosticsPage::sensorPass, [&] { ++passes; });
    const int redrawsBefore = trend->redrawCount();
    std::vector<double> gaps;
    QElapsedTimer sinceLast;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeInterval);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (sinceLast.isValid())
            gaps.push_back(double(sinceLast.nsecsElapsed()) / 1e6);
        sinceLast.start();
    });
    probe.start();
    runFor(std::chrono::seconds(seconds));
    probe.stop();

    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    QTextStream out(stdout);
    out << QStringLiteral(
        "%1 s with both polls and the chart shown: %2 sensor passes, %3 chart redraws, %4 probe ticks\n")
               .arg(seconds)
               .arg(passes)
               .arg(trend->redrawCount() - redrawsBefore)
               .arg(gaps.size());
    out << QStringLiteral(
        "gap between 20 ms ticks: longest %1 ms, 99th percentile %2 ms (target: longest under 50 ms)\n")
               .arg(longest, 0, 'f', 1)
               .arg(p99, 0, 'f', 1);
    return passes > 0 ? 0 : 1;
}
