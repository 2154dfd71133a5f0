/*
 * Runs the kalvenor-sim child, takes its device path from the first line it prints, and reads back
 * the commands it logs to a record file in this object's temporary folder. The kalvenor-cli
 * runners start a process and wait up to a deadline. A late process is killed, and its whole
 * output is collected only after it has ended. The patient variants add a longer reply wait and
 * put the simulator's terminal first on the command line.
 */
#include "tests/support/simprocess.h"

#include "tests/support/eventpump.h"

#include <QFile>

namespace {

QStringList nonEmptyLines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QString binPath(const QString &program)
{
    return QStringLiteral(KALVENOR_BIN_DIR "/") + program;
}

SimProcess::SimProcess(const QStringList &options)
{
    m_process.setProgram(binPath(QStringLiteral("kalvenor-sim")));
    // Whatever the simulator says on standard error (a refused option, a
    // sanitizer's report in an instrumented build) lands in the test's log
    // rather than in a pipe nobody reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setArguments(
        options + QStringList {QStringLiteral("--record"), m_dir.filePath(QStringLiteral("record"))});
    m_process.start();
    // The wait ends when a full line is there or when the child has already ended. A simulator
    // that refuses its options therefore fails at once rather than at the pump's deadline.
    const bool gotLine
        = pumpUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; });
    // gotLine alone is not enough, because a child that exits without printing also ends the wait
    // with true.
    if (gotLine && m_process.canReadLine())
        m_ptyPath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    else
        m_error = QStringLiteral("kalvenor-sim printed no device path (its standard error is above): %1")
                      .arg(m_process.errorString());
}

SimProcess::~SimProcess()
{
    // terminate asks the child to stop. One that ignores it for 5 s is killed, and the second wait
    // reaps it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList SimProcess::record() const
{
    QFile file(m_dir.filePath(QStringLiteral("record")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    // "<ms> <command>" per line.
    for (const QString &line : nonEmptyLines(QString::fromLatin1(file.readAll())))
        commands << line.section(QLatin1Char(' '), 1);
    return commands;
}

bool SimProcess::waitForRecord(qsizetype count, std::chrono::milliseconds deadline) const
{
    // Each poll reopens and rereads the whole file, which the simulator appends to from its own
    // process.
    return pumpUntil([&] { return record().size() >= count; }, deadline);
}

QStringList CliRun::outLines() const
{
    return nonEmptyLines(out);
}

QStringList CliRun::errLines() const
{
    return nonEmptyLines(err);
}

CliRun runCliIn(const QProcessEnvironment &environment, const QStringList &arguments,
    std::chrono::milliseconds deadline, const QString &program)
{
    QProcess process;
    process.setProgram(program.isEmpty() ? binPath(QStringLiteral("kalvenor-cli")) : program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    CliRun run;
    run.finished = process.waitForFinished(int(deadline.count()));
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crashed or killed run reports -1 instead of the exit code Qt holds.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Output is read only once the process has ended or been killed, so it holds everything
    // written up to then.
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

CliRun runCli(const QStringList &arguments, std::chrono::milliseconds deadline, const QString &program)
{
    return runCliIn(QProcessEnvironment::systemEnvironment(), arguments, deadline, program);
}

QProcessEnvironment patientCliEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KALVENOR_TEST_REPLY_TIMEOUT_TICKS"), QString::number(kPatientReplyTicks));
    return environment;
}

CliRun runCliPatiently(const SimProcess &sim, const QStringList &arguments, std::chrono::milliseconds deadline)
{
    return runCliIn(
        patientCliEnvironment(), QStringList {QStringLiteral("--port"), sim.ptyPath()} + arguments, deadline, {});
}
