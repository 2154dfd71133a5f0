/*
 * Wraps one QProcess for ProcessRunner: stdout and stderr come through one channel, each chunk is
 * emitted as output(), and the end is reported as finished() or failedToStart().
 */
#include "firmware/qtprocessrunner.h"

#include <QFileInfo>
#include <QStandardPaths>

QtProcessRunner::QtProcessRunner(QObject *parent)
    : ProcessRunner(parent)
{
    // Merged channels keep bossac's errors in the same ordered stream as its progress lines.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
        [this] { emit output(m_process.readAllStandardOutput()); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        // Bytes that arrived just before the exit are read here so output() always precedes
        // finished().
        const QByteArray rest = m_process.readAllStandardOutput();
        if (!rest.isEmpty())
            emit output(rest);
        emit finished(exitCode, status == QProcess::CrashExit);
    });
    // Only a failed start is reported; a crash or kill ends in finished() with crashed set.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit failedToStart(m_process.errorString());
    });
}

QtProcessRunner::~QtProcessRunner()
{
    // A tool left running would keep the serial port after the program ends.
    if (isRunning()) {
        m_process.kill();
        // Waits at most 2000 ms for the killed process.
        m_process.waitForFinished(2000);
    }
}

QString QtProcessRunner::locate(const QString &program) const
{
    // A name with a slash is checked as a path; a bare name is searched on PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

void QtProcessRunner::start(const QString &program, const QStringList &arguments)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.start(QIODevice::ReadOnly);
}

void QtProcessRunner::stop()
{
    if (isRunning())
        m_process.kill();
}

bool QtProcessRunner::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}
