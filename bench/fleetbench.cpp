// kalvenor-cli on many simulated controllers at once against one alone.
//
// save: N controllers (8 by default) paced as real 8N1 lines at 9600 baud;
// one round saves from one of them alone, the next from all N at once in one
// kalvenor-cli process, alternately, so both see the same machine. A tool
// that serves every port at line speed takes as long for N as for one.
//
// firmware: M controllers (4 by default) updated with the real bossac, one
// alone and then all M at once, alternately.
//
// The figures printed are the median times of each and their ratio. The
// run on several ports also reads each controller's identity first (for the
// summary and {serial}), which a save alone does not; "one port in the
// several-ports mode" shows that share.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Ten minutes per kalvenor-cli run; a run that takes longer counts as failed in timeCli.
constexpr int kProcessDeadlineMs = 600000;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Run parameters from the command line. main clamps every count to at least 1 and clears firmware
// with --no-firmware.
struct Settings
{
    QString binDir;
    int units = 8;
    int firmwareUnits = 4;
    int rounds = 3;
    int firmwareRounds = 2;
    int baud = 9600;
    bool firmware = true;
};

// Starts kalvenor-sim processes and keeps the line each prints first in ports, in start order.
// Serials run B-100, B-101 and so on, so {serial} file names differ per controller. The destructor
// terminates every process started.
class Sims
{
public:
    // Returns false at the first simulator that prints no line within 30 s or exits first. The
    // ones already started stay in m_sims and are still terminated by the destructor.
    bool start(const Settings &settings, int count, const QStringList &options)
    {
        for (int i = 0; i < count; ++i) {
            auto sim = std::make_unique<QProcess>();
            sim->setProgram(settings.binDir + QStringLiteral("/kalvenor-sim"));
            sim->setArguments(QStringList {QStringLiteral("--baud"), QString::number(settings.baud),
                                  QStringLiteral("--serial"), QStringLiteral("B-%1").arg(100 + i)}
                + options);
            sim->start();
            QElapsedTimer wait;
            wait.start();
            // Waits in 1 s slices so that a simulator which has exited ends the wait early instead
            // of after the full 30 s.
            while (!sim->canReadLine() && sim->state() != QProcess::NotRunning && wait.elapsed() < 30000)
                sim->waitForReadyRead(1000);
            if (!sim->canReadLine()) {
                out() << "kalvenor-sim did not start: " << sim->errorString() << "\n";
                return false;
            }
            ports << QString::fromLocal8Bit(sim->readLine()).trimmed();
            m_sims.push_back(std::move(sim));
        }
        return true;
    }
    ~Sims()
    {
        for (auto &sim : m_sims) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
    }

    QStringList ports;

private:
    std::vector<std::unique_ptr<QProcess>> m_sims;
};

// Milliseconds kalvenor-cli took, or a negative number when it failed.
double timeCli(const Settings &settings, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess cli;
    cli.setProgram(settings.binDir + QStringLiteral("/kalvenor-cli"));
    cli.setArguments(arguments);
    cli.setProcessEnvironment(environment);
    QElapsedTimer clock;
    // The clock spans process start to exit, so kalvenor-cli's own start-up counts alike in every
    // variant.
    clock.start();
    cli.start();
    const bool finished = cli.waitForFinished(kProcessDeadlineMs);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // A timeout, a crash and a nonzero exit code all count as failure; the tool's stderr is
    // printed to show why.
    if (!finished || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        out() << "kalvenor-cli " << arguments.join(QLatin1Char(' ')) << " failed (exit " << cli.exitCode() << "):\n"
              << QString::fromLocal8Bit(cli.readAllStandardError()) << "\n";
        return -1;
    }
    return ms;
}

// Sorts a copy. An even count gives the mean of the two middle values, e.g. {4, 1, 3, 2} gives (2
// + 3) / 2 = 2.5. It is never called empty: printRatio runs only after alternate has filled each
// variant at least once.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One kalvenor-cli command line to time, with its time in ms for each round.
struct Variant
{
    QString name;
    QStringList arguments;
    std::vector<double> ms;
};

// Runs the variants in turn, round after round; false when one failed.
bool alternate(
    const Settings &settings, std::vector<Variant> &variants, int rounds, const QProcessEnvironment &environment)
{
    // Variants take turns within each round, so a slow spell of the machine falls on all of them
    // rather than on one block of runs.
    for (int round = 0; round < rounds; ++round) {
        for (Variant &variant : variants) {
            const double ms = timeCli(settings, variant.arguments, environment);
            // The first failure ends the whole bench; main then exits with 1.
            if (ms < 0)
                return false;
            variant.ms.push_back(ms);
            out() << "  round " << round + 1 << " " << variant.name << ": " << QString::number(ms / 1000, 'f', 2)
                  << " s\n";
            // Flushed so that progress shows while long rounds are still running.
            out().flush();
        }
    }
    return true;
}

// A ratio of medians, not a median of ratios. For example, 12.0 s for many against 10.0 s for one
// prints 1.200; a value near 1 means serving every port cost no more than one.
void printRatio(const Variant &many, const Variant &one)
{
    out() << "  " << many.name << " " << QString::number(median(many.ms) / 1000, 'f', 2) << " s, " << one.name << " "
          << QString::number(median(one.ms) / 1000, 'f', 2) << " s: ratio "
          << QString::number(median(many.ms) / median(one.ms), 'f', 3) << "\n";
}

bool benchSave(const Settings &settings)
{
    out() << "save at " << settings.baud << " baud, " << settings.units << " controllers at once against one\n";
    Sims sims;
    if (!sims.start(settings, settings.units, {}))
        return false;
    QTemporaryDir dir;
    // The third variant runs one port like the first and differs only by the {serial} placeholder
    // in its file name.
    std::vector<Variant> variants {
        {QStringLiteral("one alone"),
            {QStringLiteral("--port"), sims.ports[0], QStringLiteral("save"),
                dir.filePath(QStringLiteral("alone.cfg"))},
            {}},
        {QStringLiteral("%1 at once").arg(settings.units),
            {QStringLiteral("--ports"), sims.ports.join(QLatin1Char(',')), QStringLiteral("save"),
                dir.filePath(QStringLiteral("{serial}.cfg"))},
            {}},
        {QStringLiteral("one port in the several-ports mode"),
            {QStringLiteral("--port"), sims.ports[0], QStringLiteral("save"),
                dir.filePath(QStringLiteral("{serial}-one.cfg"))},
            {}},
    };
    if (!alternate(settings, variants, settings.rounds, QProcessEnvironment::systemEnvironment()))
        return false;
    // The many-port run is compared first against the plain single save, then against the single
    // port with {serial}.
    printRatio(variants[1], variants[0]);
    printRatio(variants[1], variants[2]);
    return true;
}

bool benchFirmware(const Settings &settings)
{
    out() << "firmware with bossac, " << settings.firmwareUnits << " controllers at once against one\n";
    // Without bossac on the path the firmware part is skipped but still counts as success, so main
    // can exit with 0.
    if (QStandardPaths::findExecutable(QStringLiteral("bossac")).isEmpty()) {
        out() << "  bossac is not installed (package bossa-cli): skipped\n";
        return true;
    }
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("fw.bin"));
    QProcess make;
    make.start(settings.binDir + QStringLiteral("/kalvenor-sim"),
        {QStringLiteral("--write-image"), image, QStringLiteral("--image-version"), QStringLiteral("300"),
            QStringLiteral("--image-size"), QStringLiteral("40000")});
    if (!make.waitForFinished(30000) || make.exitCode() != 0) {
        out() << "  kalvenor-sim --write-image failed\n";
        return false;
    }
    // The simulated user power-cycles the controller when the wizard asks.
    Sims sims;
    // Every simulator here gets --power-cycle on top of its baud and serial.
    if (!sims.start(settings, settings.firmwareUnits, {QStringLiteral("--power-cycle")}))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points XDG_DATA_HOME into the temporary folder, so what the firmware command writes there is
    // removed along with it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data"))); // the backups
    std::vector<Variant> variants {
        {QStringLiteral("one alone"),
            {QStringLiteral("--port"), sims.ports[0], QStringLiteral("firmware"), image, QStringLiteral("--yes")}, {}},
        {QStringLiteral("%1 at once").arg(settings.firmwareUnits),
            {QStringLiteral("--ports"), sims.ports.join(QLatin1Char(',')), QStringLiteral("firmware"), image,
                QStringLiteral("--yes")},
            {}},
    };
    // With the default of two rounds, each median is the mean of the two times.
    if (!alternate(settings, variants, settings.firmwareRounds, environment))
        return false;
    printRatio(variants[1], variants[0]);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Runs the save bench first, then firmware only when the save succeeded and --no-firmware is
    // absent; the first failure exits with 1.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("kalvenor-cli on many simulated controllers at once"));
    parser.addHelpOption();
    // The default folder is the benchmark's own folder.
    const QCommandLineOption bin(QStringLiteral("bin"), QStringLiteral("Folder of kalvenor-cli and kalvenor-sim."),
        QStringLiteral("DIR"), QCoreApplication::applicationDirPath());
    const QCommandLineOption units(
        QStringLiteral("units"), QStringLiteral("Controllers for save (default 8)."), QStringLiteral("N"), "8");
    const QCommandLineOption firmwareUnits(QStringLiteral("firmware-units"),
        QStringLiteral("Controllers for firmware (default 4)."), QStringLiteral("N"), "4");
    const QCommandLineOption rounds(
        QStringLiteral("rounds"), QStringLiteral("Rounds of save (default 3)."), QStringLiteral("N"), "3");
    const QCommandLineOption firmwareRounds(
        QStringLiteral("firmware-rounds"), QStringLiteral("Rounds of firmware (default 2)."), QStringLiteral("N"), "2");
    const QCommandLineOption noFirmware(QStringLiteral("no-firmware"), QStringLiteral("Only the save."));
    parser.addOptions({bin, units, firmwareUnits, rounds, firmwareRounds, noFirmware});
    parser.process(app);

    Settings settings;
    settings.binDir = parser.value(bin);
    // toInt gives 0 for text that is not a number, so std::max turns "--units x" or "--units 0"
    // into one controller.
    settings.units = std::max(1, parser.value(units).toInt());
    settings.firmwareUnits = std::max(1, parser.value(firmwareUnits).toInt());
    settings.rounds = std::max(1, parser.value(rounds).toInt());
    settings.firmwareRounds = std::max(1, parser.value(firmwareRounds).toInt());
    settings.firmware = !parser.isSet(noFirmware);

    if (!benchSave(settings))
        return 1;
    if (settings.firmware && !benchFirmware(settings))
        return 1;
    return 0;
}
