#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

// kalvenor-sim as a child process: a simulated controller on a pseudo-
// terminal, with its record of received commands in a temporary folder. The
// destructor stops it.
class SimProcess
{
public:
    explicit SimProcess(const QStringList &options = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // The device path the simulator printed; empty when it did not start.
    QString ptyPath() const { return m_ptyPath; }
    QString startError() const { return m_error; }
    QProcess &process() { return m_process; }

    // The commands received so far, in order, without time stamps.
    QStringList record() const;
    // Waits (pumping events) until at least `count` commands are recorded.
    bool waitForRecord(qsizetype count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_ptyPath;
    QString m_error;
};

// One finished run of kalvenor-cli.
struct CliRun
{
    bool finished = false; // false: still running at the deadline (then killed)
    int exitCode = -1;
    QString out;
    QString err;
    QStringList outLines() const;
    QStringList errLines() const;
};

// Runs kalvenor-cli (or another copy of it) with the arguments and waits for
// it to end, at most `deadline`.
CliRun runCli(const QStringList &arguments, std::chrono::milliseconds deadline = std::chrono::seconds(60),
    const QString &program = {});

// The same with the environment given.
CliRun runCliIn(const QProcessEnvironment &environment, const QStringList &arguments,
    std::chrono::milliseconds deadline = std::chrono::seconds(60), const QString &program = {});

// For a test that is not about time-outs: kalvenor-cli on the simulator's
// terminal ("--port" first), waiting up to kPatientReplyTicks for each reply
// instead of 160 ms. The simulator answers every such command within a few
// milliseconds, but on a machine busy with builds the pseudo-terminal's
// hand-over between the two processes has been seen to stall for 300 ms,
// which would turn an answered command into a missing one.
CliRun runCliPatiently(
    const SimProcess &sim, const QStringList &arguments, std::chrono::milliseconds deadline = std::chrono::seconds(60));
constexpr int kPatientReplyTicks = 100; // 2 s
// The environment runCliPatiently() gives kalvenor-cli.
QProcessEnvironment patientCliEnvironment();

QString binPath(const QString &program);
