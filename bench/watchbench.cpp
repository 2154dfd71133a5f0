// The time per sensor pass of `kalvenor-cli watch`, against a bare client.
//
// One `kalvenor-sim` paced as an 8N1 line at 9600 baud serves both, in
// alternating rounds of the same run: `kalvenor-cli watch --interval 0`
// (the window's queue, its 20 ms cycle and the CSV output), and a bare client
// written here that sends the same eight ":I" reads one by one over the
// pseudo-terminal and waits for each reply's '#', with nothing else. The pass
// time of watch comes from the time stamps of its rows, so starting the
// program is not counted; the bare client is timed around its passes. The
// ratio watch / bare is what the tool adds to the line (target 1.05 or less).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kProcessDeadlineMs = 120000;
constexpr int kReplyDeadlineMs = 1000;
const char *const kPass[] = {":I04#", ":I02#", ":I05#", ":I06#", ":I07#", ":I03#", ":I08#", ":I10#"};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds per pass from the rows' time stamps: from the first row to
// the last, over the passes between them.
std::optional<double> watchPassMs(const QString &bin, const QString &pty, int passes, QString &error)
{
    QProcess cli;
    cli.start(bin + QStringLiteral("/kalvenor-cli"),
        {QStringLiteral("--port"), pty, QStringLiteral("watch"), QStringLiteral("--count"), QString::number(passes + 1),
            QStringLiteral("--interval"), QStringLiteral("0")});
    if (!cli.waitForFinished(kProcessDeadlineMs) || cli.exitCode() != 0) {
        error = QStringLiteral("kalvenor-cli watch failed: ") + QString::fromLocal8Bit(cli.readAllStandardError());
        return std::nullopt;
    }
    const QStringList rows = QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(1);
    if (rows.size() != passes + 1) {
        error = QStringLiteral("kalvenor-cli watch printed %1 rows").arg(rows.size());
        return std::nullopt;
    }
    const auto stamp = [](const QString &row) {
        return QDateTime::fromString(row.section(',', 0, 0), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    };
    return double(stamp(rows.first()).msecsTo(stamp(rows.last()))) / passes;
}

// The bare client: raw pseudo-terminal, one command, its reply, the next.
class BareClient
{
public:
    explicit BareClient(const QString &pty)
        : m_fd(::open(pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
        if (m_fd < 0)
            return;
        termios t {};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~BareClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }

    bool exchange(const char *command)
    {
        const size_t length = std::strlen(command);
        if (::write(m_fd, command, length) != ssize_t(length))
            return false;
        char c = 0;
        do {
            pollfd p {m_fd, POLLIN, 0};
            if (::poll(&p, 1, kReplyDeadlineMs) <= 0 || ::read(m_fd, &c, 1) != 1)
                return false;
        } while (c != '#');
        return true;
    }

private:
    int m_fd;
};

std::optional<double> barePassMs(const QString &pty, int passes, QString &error)
{
    BareClient client(pty);
    if (!client.ok()) {
        error = QStringLiteral("cannot open ") + pty;
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    for (int p = 0; p < passes; ++p) {
        for (const char *command : kPass) {
            if (!client.exchange(command)) {
                error = QStringLiteral("no reply to %1").arg(QLatin1String(command));
                return std::nullopt;
            }
        }
    }
    return double(clock.nsecsElapsed()) / 1e6 / passes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Time per sensor pass of kalvenor-cli watch against a bare client, at 9600 baud."));
    parser.addHelpOption();
    const QCommandLineOption binOption(QStringLiteral("bin"),
        QStringLiteral("Folder of kalvenor-cli and kalvenor-sim."), QStringLiteral("DIR"),
        QCoreApplication::applicationDirPath());
    const QCommandLineOption roundsOption(
        QStringLiteral("rounds"), QStringLiteral("Alternating rounds."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption passesOption(QStringLiteral("passes"), QStringLiteral("Sensor passes per round."),
        QStringLiteral("N"), QStringLiteral("20"));
    parser.addOptions({binOption, roundsOption, passesOption});
    parser.process(app);
    const QString bin = parser.value(binOption);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int passes = std::max(2, parser.value(passesOption).toInt());

    QProcess sim;
    sim.start(bin + QStringLiteral("/kalvenor-sim"), {QStringLiteral("--baud"), QStringLiteral("9600")});
    if (!sim.waitForReadyRead(kProcessDeadlineMs)) {
        QTextStream(stderr) << "kalvenor-sim did not start\n";
        return 1;
    }
    const QString pty = QString::fromLocal8Bit(sim.readLine()).trimmed();

    out() << QStringLiteral("sensor passes (8 reads each) at 9600 baud, %1 rounds of %2 passes\n")
                 .arg(rounds)
                 .arg(passes);
    std::vector<double> watchMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        QString error;
        const auto bare = barePassMs(pty, passes, error);
        const auto watch = bare ? watchPassMs(bin, pty, passes, error) : std::nullopt;
        if (!bare || !watch) {
            QTextStream(stderr) << error << '\n';
            sim.terminate();
            sim.waitForFinished(5000);
            return 1;
        }
        bareMs.push_back(*bare);
        watchMs.push_back(*watch);
        ratios.push_back(*watch / *bare);
        out() << QStringLiteral("round %1: bare client %2 ms per pass, kalvenor-cli watch %3 ms per pass, ratio %4\n")
                     .arg(round)
                     .arg(*bare, 0, 'f', 1)
                     .arg(*watch, 0, 'f', 1)
                     .arg(ratios.back(), 0, 'f', 3);
        out().flush();
    }
    sim.terminate();
    sim.waitForFinished(5000);
    out() << QStringLiteral("median: bare client %1 ms, kalvenor-cli watch %2 ms, ratio %3 (target 1.05 or less)\n")
                 .arg(median(bareMs), 0, 'f', 1)
                 .arg(median(watchMs), 0, 'f', 1)
                 .arg(median(ratios), 0, 'f', 3);
    return 0;
}
