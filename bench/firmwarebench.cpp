// The firmware update wizard end to end against kalvenor-sim with the real
// bossac, phase by phase, against the same work done alone:
//   read     the register and logo reads        vs ReadAllRam + ReadLogo alone
//   flash    bossac's unlock and flashing runs  vs the same two bossac runs by hand
//   restore  write-all, logo, ":SP#", ":SR#"     vs WriteAllCnf + WriteLogo + ":SP#" alone
//   verify   ":R01#", then 01..FF and the logo  vs the same reads alone
// The wizard's own waits (200/1000/5000 ms ticks) are scaled down by --scale,
// and the simulated controller's restart silence with them: they are the
// controller's settling time, not work. The simulated user keeps waiting
// whenever the wizard asks whether to (the power cycle after flashing takes
// longer than ten short ticks). Also measured: the
// longest gap between two 20 ms timer ticks of the event loop while bossac
// runs (the window must stay responsive).

#include "app/stringtable.h"
#include "device/bulkroutines.h"
#include "firmware/bossaccommand.h"
#include "firmware/qtprocessrunner.h"
#include "firmware/updatewizard.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "sim/portfactory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Runs the event loop until done() or the deadline; false on the deadline.
bool waitFor(const std::function<bool()> &done, int deadlineMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Sim
{
    QProcess process;
    QString pty;

    bool start(const QString &binDir, const QStringList &options)
    {
        process.start(binDir + QStringLiteral("/kalvenor-sim"), options);
        if (!process.waitForStarted(10000) || !waitFor([this] { return process.canReadLine(); }, 10000))
            return false;
        pty = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !pty.isEmpty();
    }
    ~Sim()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

double runSequence(DeviceLink &link, const std::function<void()> &start)
{
    QElapsedTimer clock;
    clock.start();
    start();
    waitFor([&] { return !link.isRunning(); });
    return double(clock.nsecsElapsed()) / 1e6;
}

// ":R01#" that sees the controller answer after its restart, then every
// register the write-all wrote.
QStringList verifyReads()
{
    QStringList reads {commands::MakeReadR(1)};
    for (int i = 1; i < 256; ++i)
        reads << commands::MakeReadR(i);
    return reads;
}

QStringList logoReads()
{
    QStringList reads;
    for (int i = 0; i < 128; ++i)
        reads << commands::MakeReadL(i);
    return reads;
}

int runBossac(const QStringList &arguments)
{
    QProcess bossac;
    bossac.start(kBossacProgram, arguments);
    bossac.waitForFinished(-1);
    return bossac.exitCode();
}

struct Alone
{
    double read = 0, flash = 0, restore = 0, verify = 0;
};

QStringList simOptions(double scale)
{
    const int restartMs = std::max(1, int(std::lround(500 * scale)));
    return {QStringLiteral("--power-cycle"), QStringLiteral("--restart-ms"), QString::number(restartMs)};
}

bool measureAlone(const QString &binDir, const QString &image, double scale, Alone &alone)
{
    Sim sim;
    if (!sim.start(binDir, simOptions(scale)))
        return false;
    DeviceLink link;
    link.setPort(createPort(sim.pty), sim.pty);
    if (!link.openPort().ok())
        return false;
    link.startTimer();
    alone.read = runSequence(link, [&] { ReadAllRam(link); });
    alone.read += runSequence(link, [&] { ReadLogo(link); });

    // The boot loader by hand, then the two bossac runs.
    link.SendMsg(QStringLiteral(":SAMBA#"));
    waitFor([] { return false; }, 100);
    link.closePort();
    QElapsedTimer clock;
    clock.start();
    runBossac(unlockCommand(sim.pty).arguments);
    const int code = runBossac(flashCommand(sim.pty, image).arguments);
    alone.flash = double(clock.nsecsElapsed()) / 1e6;
    if (code != 0)
        return false;
    // The simulated user power-cycles the controller after a quiet line.
    waitFor([] { return false; }, 600);
    link.openPort();

    alone.restore = runSequence(link, [&] { WriteAllCnf(link); });
    alone.restore += runSequence(link, [&] { WriteLogo(link); });
    alone.restore += runSequence(link, [&] { link.loadQueue({QString(commands::kProfileToFlash)}, 1); });
    alone.verify = runSequence(link, [&] { link.loadQueue(verifyReads(), 1); });
    alone.verify += runSequence(link, [&] { link.loadQueue(logoReads(), 1); });
    link.stopTimer();
    return true;
}

struct Wizard
{
    double read = 0, flash = 0, restore = 0, verify = 0, total = 0;
    double longestGapMs = 0;
    bool ok = false;
};

bool measureWizard(const QString &binDir, const QString &image, double scale, Wizard &result)
{
    Sim sim;
    if (!sim.start(binDir, simOptions(scale)))
        return false;
    QTemporaryDir backups;
    DeviceLink link;
    link.setPort(createPort(sim.pty), sim.pty);
    if (!link.openPort().ok())
        return false;
    link.startTimer();
    QtProcessRunner runner;
    UpdateWizard wizard(link, runner, [](int16_t id) { return stringtable::BuiltInText(id); });
    wizard.setBackupFolder(backups.path());
    wizard.setImage(image);
    const auto keepWaiting
        = [](const QString &question) { return question.contains(QLatin1String("continue to wait")); };
    wizard.setPrompts({keepWaiting, [](const QString &) {}, [] { return QString(); }});

    QElapsedTimer clock;
    std::map<int16_t, double> entered; // first time each step was reached
    QObject::connect(&wizard, &UpdateWizard::stepChanged, &wizard,
        [&](int16_t step) { entered.try_emplace(step, double(clock.nsecsElapsed()) / 1e6); });
    // The flashing run itself: first bossac start to the run's end.
    double flashStart = -1, flashEnd = -1;
    QObject::connect(&wizard, &UpdateWizard::flashCommandStarted, &wizard, [&] {
        if (flashStart < 0)
            flashStart = double(clock.nsecsElapsed()) / 1e6;
    });
    QObject::connect(&runner, &ProcessRunner::finished, &wizard, [&] {
        if (runner.isRunning() || wizard.UpdateState != UpdateWizard::kFlashing)
            return;
        flashEnd = double(clock.nsecsElapsed()) / 1e6;
    });
    bool ended = false;
    QObject::connect(&wizard, &UpdateWizard::runEnded, &wizard, [&](bool ok) {
        ended = true;
        result.ok = ok;
    });

    // The event loop's responsiveness while bossac runs.
    QTimer probe;
    probe.setInterval(20);
    QElapsedTimer gap;
    QObject::connect(&probe, &QTimer::timeout, &wizard, [&] {
        if (wizard.isFlashing() && gap.isValid())
            result.longestGapMs = std::max(result.longestGapMs, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    probe.start();

    clock.start();
    wizard.Form_Load();
    wizard.Command2_Click();
    wizard.startTimer(scale);
    waitFor([&] { return ended; }, 600000);
    result.total = double(clock.nsecsElapsed()) / 1e6;
    if (!result.ok || !entered.count(UpdateWizard::kChooseImage)) {
        out() << "wizard: " << wizard.failureDetail() << " / " << wizard.Label1() << "\n";
        return false;
    }
    result.read = entered[UpdateWizard::kChooseImage];
    result.flash = flashEnd - flashStart;
    result.restore = entered[UpdateWizard::kAwaitRestart] - entered[UpdateWizard::kRestoreRegisters];
    result.verify = result.total - entered[UpdateWizard::kCheckAnswer];
    link.stopTimer();
    return true;
}

template <typename Run>
double median(std::vector<Run> runs, double Run::*field)
{
    std::sort(runs.begin(), runs.end(), [field](const Run &a, const Run &b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}

} // namespace

int main(int argc, char **argv)
{
    // The timed runs are no commissioning jobs: their journal lines go to a
    // data folder of the benchmark's own, not into the user's journal.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("bin"), QStringLiteral("Folder of kalvenor-sim."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("scale"),
        QStringLiteral("Factor on the wizard's tick intervals and the simulated controller's restart time "
                       "(default 0.01: 1000 ms -> 10 ms; 1 measures the real waits)."),
        QStringLiteral("FACTOR"), QStringLiteral("0.01")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Alternating rounds of alone and wizard (default 3)."),
        QStringLiteral("N"), QStringLiteral("3")});
    parser.process(app);
    const QString binDir = parser.value(QStringLiteral("bin"));
    const double scale = parser.value(QStringLiteral("scale")).toDouble();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fw.bin"));
    if (QProcess::execute(binDir + QStringLiteral("/kalvenor-sim"),
            {QStringLiteral("--write-image"), image, QStringLiteral("--image-size"), QStringLiteral("65536")})
        != 0) {
        out() << "cannot write the image\n";
        return 1;
    }
    // Alone and wizard alternate, so that the machine's load falls on both
    // alike; each phase reports the median of its rounds.
    std::vector<Alone> alone(rounds);
    std::vector<Wizard> wizard(rounds);
    for (int k = 0; k < rounds; ++k) {
        if (!measureAlone(binDir, image, scale, alone[k])) {
            out() << "the work alone failed\n";
            return 1;
        }
        if (!measureWizard(binDir, image, scale, wizard[k])) {
            out() << "the wizard run failed\n";
            return 1;
        }
    }
    out() << QStringLiteral("firmware update, tick intervals x %1, 64 KB image, median of %2 alternating rounds\n")
                 .arg(scale)
                 .arg(rounds);
    out() << QStringLiteral("phase     wizard ms   alone ms   ratio (target <= 1.05)\n");
    const auto row = [&](const char *name, double Wizard::*w, double Alone::*a) {
        const double wizardMs = median(wizard, w);
        const double aloneMs = median(alone, a);
        out() << QStringLiteral("%1 %2 %3   %4\n")
                     .arg(QLatin1String(name), -8)
                     .arg(wizardMs, 10, 'f', 1)
                     .arg(aloneMs, 10, 'f', 1)
                     .arg(wizardMs / aloneMs, 5, 'f', 2);
    };
    row("read", &Wizard::read, &Alone::read);
    row("flash", &Wizard::flash, &Alone::flash);
    row("restore", &Wizard::restore, &Alone::restore);
    row("verify", &Wizard::verify, &Alone::verify);
    out() << QStringLiteral("whole run %1 ms\n").arg(median(wizard, &Wizard::total), 0, 'f', 0);
    double longest = 0;
    for (const Wizard &run : wizard)
        longest = std::max(longest, run.longestGapMs);
    out() << QStringLiteral(
        "longest gap between 20 ms ticks while bossac ran: median %1 ms, worst %2 ms (target < 50)\n")
                 .arg(median(wizard, &Wizard::longestGapMs), 0, 'f', 1)
                 .arg(longest, 0, 'f', 1);
    return 0;
}
