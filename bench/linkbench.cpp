// How close a full register read comes to the speed of the serial line.
//
// Runs `kalvenor-cli read-all` against `kalvenor-sim` paced as a real 8N1
// line at 9600 baud, over its pseudo-terminal, and compares the time taken
// with the line's own time: every command and reply character costs 10 bit
// times, and the controller waits its turnaround before each reply. A tool
// that adds nothing of its own scores 1.00.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kBitsPerChar = 10; // start bit, 8 data bits, stop bit
constexpr int kReplyChars = 13; // "!R0001000000#"
// Used only for the reply to ":S#"; every other command is counted at kReplyChars.
constexpr int kStatusReplyChars = 11;
// Bounds both the wait for the simulator's first line and the wait for kalvenor-cli to finish.
constexpr int kProcessDeadlineMs = 120000;

// Filled from the command line in main; baud and turnaround go to the simulator and into the
// line-time arithmetic.
struct Settings
{
    QString binDir;
    int baud = 9600;
    int turnaroundMs = 2;
    int runs = 3;
};

struct Command
{
    double atMs = 0; // when the controller had its '#'
    QByteArray text;
};

struct RunResult
{
    double wallMs = 0; // kalvenor-cli from start to exit
    double sequenceMs = 0; // first command's first bit to the last reply's last bit, from the record
    double lineMs = 0; // what the line itself needs for the same exchanges
    qsizetype exchanges = 0;
};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Each character costs kBitsPerChar bit times: a 13-character reply at 9600 baud takes 13 * 10 *
// 1000 / 9600 = 13.54 ms.
double charsMs(qsizetype chars, int baud)
{
    return double(chars) * kBitsPerChar * 1000.0 / baud;
}

// Only the exact text ":S#" gets the status length; any other command, known or not, is counted as
// a 13-character reply.
qsizetype replyChars(const QByteArray &command)
{
    return command == ":S#" ? kStatusReplyChars : kReplyChars;
}

// Each line is a time stamp, a space and the command text; lines with no space after the first
// character are skipped, and a file that cannot be opened gives an empty list, which runOnce
// reports.
std::vector<Command> readRecord(const QString &path)
{
    std::vector<Command> commands;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return commands;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            commands.push_back({line.left(space).toDouble(), line.mid(space + 1)});
    }
    return commands;
}

// Starts the simulator with a record file in a fresh temporary folder, reads the pseudo-terminal
// name from its first output line, times kalvenor-cli read-all on it, stops the simulator, then
// rebuilds the line's own time from the record.
std::optional<RunResult> runOnce(const Settings &settings, QString &error)
{
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("record"));
    QProcess sim;
    sim.setProgram(settings.binDir + QStringLiteral("/kalvenor-sim"));
    sim.setArguments({QStringLiteral("--baud"), QString::number(settings.baud), QStringLiteral("--turnaround-ms"),
        QString::number(settings.turnaroundMs), QStringLiteral("--record"), recordPath});
    sim.start();
    QElapsedTimer wait;
    wait.start();
    // Waits in one-second slices until a whole line is ready, the simulator exits, or the deadline
    // passes.
    while (!sim.canReadLine() && sim.state() != QProcess::NotRunning && wait.elapsed() < kProcessDeadlineMs)
        sim.waitForReadyRead(1000);
    // Any of the three ways out without a line, including an early exit, is treated as a failed
    // start.
    if (!sim.canReadLine()) {
        error = QStringLiteral("kalvenor-sim did not start: %1").arg(sim.errorString());
        return std::nullopt;
    }
    const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();

    QProcess cli;
    cli.setProgram(settings.binDir + QStringLiteral("/kalvenor-cli"));
    cli.setArguments({QStringLiteral("--port"), pty, QStringLiteral("read-all")});
    QElapsedTimer clock;
    // The clock starts before the process, so its start-up and exit count in wallMs.
    clock.start();
    cli.start();
    const bool finished = cli.waitForFinished(kProcessDeadlineMs);
    RunResult result;
    result.wallMs = double(clock.nsecsElapsed()) / 1e6;
    sim.terminate();
    // The record is read only after the simulator has been told to stop and waited for up to 5 s.
    sim.waitForFinished(5000);

    const QList<QByteArray> lines = cli.readAllStandardOutput().split('\n');
    // The count is of pieces after splitting on newlines, so a trailing newline adds one empty
    // piece to the total.
    if (!finished || cli.exitCode() != 0 || lines.size() != 257) {
        error = QStringLiteral("kalvenor-cli read-all failed (exit %1): %2")
                    .arg(cli.exitCode())
                    .arg(QString::fromLocal8Bit(cli.readAllStandardError()));
        return std::nullopt;
    }

    const std::vector<Command> record = readRecord(recordPath);
    if (record.empty()) {
        error = QStringLiteral("kalvenor-sim recorded no commands");
        return std::nullopt;
    }
    for (const Command &c : record)
        result.lineMs += charsMs(c.text.size() + replyChars(c.text), settings.baud) + settings.turnaroundMs;
    result.exchanges = qsizetype(record.size());
    // The stamps mark each command's '#', so the first command's characters are added back before
    // it and the last turnaround and reply after it; with commands sent back to back this equals
    // lineMs.
    result.sequenceMs = record.back().atMs - record.front().atMs + charsMs(record.front().text.size(), settings.baud)
        + settings.turnaroundMs + charsMs(replyChars(record.back().text), settings.baud);
    return result;
}

// Sorts its own copy; with an even count it takes the upper middle value, e.g. index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times kalvenor-cli read-all against kalvenor-sim paced at a baud rate, against the line's own time."));
    parser.addHelpOption();
    const QCommandLineOption binOption(QStringLiteral("bin"),
        QStringLiteral("Folder of kalvenor-cli and kalvenor-sim."), QStringLiteral("DIR"),
        QCoreApplication::applicationDirPath());
    const QCommandLineOption baudOption(
        QStringLiteral("baud"), QStringLiteral("Line rate."), QStringLiteral("RATE"), QStringLiteral("9600"));
    const QCommandLineOption turnaroundOption(QStringLiteral("turnaround-ms"),
        QStringLiteral("The simulator's turnaround per exchange."), QStringLiteral("MS"), QStringLiteral("2"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs; the median is reported."),
        QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions({binOption, baudOption, turnaroundOption, runsOption});
    parser.process(app);

    Settings settings;
    settings.binDir = parser.value(binOption);
    settings.baud = parser.value(baudOption).toInt();
    settings.turnaroundMs = parser.value(turnaroundOption).toInt();
    // A missing or non-numeric --runs reads as 0 and becomes 1, so median always gets a value.
    settings.runs = std::max(1, parser.value(runsOption).toInt());
    // A zero or non-numeric baud would divide by zero in charsMs; a non-numeric turnaround reads
    // as 0 and is accepted.
    if (settings.baud <= 0 || settings.turnaroundMs < 0) {
        QTextStream(stderr) << "bad --baud or --turnaround-ms\n";
        return 2;
    }

    out() << QStringLiteral("read-all at %1 baud, turnaround %2 ms, %3 runs\n")
                 .arg(settings.baud)
                 .arg(settings.turnaroundMs)
                 .arg(settings.runs);
    std::vector<double> wallRatios;
    std::vector<double> sequenceRatios;
    for (int run = 1; run <= settings.runs; ++run) {
        QString error;
        const std::optional<RunResult> result = runOnce(settings, error);
        if (!result) {
            QTextStream(stderr) << error << '\n';
            // One failed run ends the whole program, so the medians only ever see complete runs.
            return 1;
        }
        // Ratios are taken per run and their medians reported, not a ratio of median times.
        wallRatios.push_back(result->wallMs / result->lineMs);
        sequenceRatios.push_back(result->sequenceMs / result->lineMs);
        out() << QStringLiteral("run %1: %2 exchanges, line time %3 ms, kalvenor-cli %4 ms (ratio %5), "
                                "sequence on the line %6 ms (ratio %7)\n")
                     .arg(run)
                     .arg(result->exchanges)
                     .arg(result->lineMs, 0, 'f', 1)
                     .arg(result->wallMs, 0, 'f', 1)
                     .arg(wallRatios.back(), 0, 'f', 3)
                     .arg(result->sequenceMs, 0, 'f', 1)
                     .arg(sequenceRatios.back(), 0, 'f', 3);
        out().flush();
    }
    const double ratio = median(wallRatios);
    out() << QStringLiteral("median ratio, whole program run: %1 (target 1.10 or less)\n").arg(ratio, 0, 'f', 3);
    out() << QStringLiteral("median ratio, command sequence only: %1\n").arg(median(sequenceRatios), 0, 'f', 3);
    return 0;
}
