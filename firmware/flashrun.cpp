/*
 * Drives a list of command lines through ProcessRunner, one at a time. start() resets the state
 * and launches the first command, onFinished() launches the next until the list is done, and end()
 * emits the one finished result. Output chunks go through the splitter to outputLine and progress
 * signals, and the last kKeptLines lines go into the result. Every handler checks m_running, so
 * signals that arrive after end() are ignored.
 */
#include "firmware/flashrun.h"

#include "firmware/processrunner.h"

#include <QCoreApplication>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("FlashRun", source);
}

} // namespace

FlashRun::FlashRun(ProcessRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    connect(&m_runner, &ProcessRunner::output, this, &FlashRun::onOutput);
    connect(&m_runner, &ProcessRunner::finished, this, &FlashRun::onFinished);
    connect(&m_runner, &ProcessRunner::failedToStart, this, &FlashRun::onFailedToStart);
}

void FlashRun::start(const QList<FlashCommandLine> &commands)
{
    // A second start while a run is under way is ignored, and the first run goes on.
    if (m_running)
        return;
    m_commands = commands;
    m_next = 0;
    m_running = true;
    m_cancelled = false;
    m_lastLines.clear();
    m_progressShown.clear();
    m_result = {};
    startNext();
}

void FlashRun::cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    // A running process is stopped, and the end is left to onFinished, which reports Cancelled
    // because m_cancelled is set. Without a process there is nothing to wait for, so the run ends
    // here.
    if (m_runner.isRunning())
        m_runner.stop();
    else
        end(FlashResult::Outcome::Cancelled, -1, text("The flashing run was stopped."));
}

void FlashRun::startNext()
{
    // Reached when start() was given an empty list.
    if (m_next >= m_commands.size()) {
        end(FlashResult::Outcome::Failed, -1, text("There was no command to run."));
        return;
    }
    const FlashCommandLine &command = m_commands[m_next++];
    // QProcess would report a missing program only after the event loop has
    // run; knowing it before anything starts keeps the port untouched.
    if (command.program.isEmpty() || m_runner.locate(command.program).isEmpty()) {
        end(FlashResult::Outcome::NotStarted, -1,
            command.program == kBossacProgram || command.program.endsWith(QLatin1String("/bossac"))
                ? bossacMissingText()
                : text("The program \"%1\" cannot be started.").arg(command.program));
        return;
    }
    emit commandStarted(command.text());
    m_runner.start(command.program, command.arguments);
}

void FlashRun::onOutput(const QByteArray &chunk)
{
    if (!m_running)
        return;
    takeLines(m_splitter.feed(chunk));
    // bossac ends a progress redraw only when it starts the next one: the
    // bar follows the redraw as it is written, and once.
    const QString pending = m_splitter.pending();
    // The pending redraw is reported once. m_progressShown stops the same text from being emitted
    // again on a later chunk, before its line is finished.
    if (pending != m_progressShown) {
        if (const auto parsed = parseBossacProgress(pending)) {
            m_progressShown = pending;
            emit progress(*parsed);
        }
    }
}

void FlashRun::takeLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        m_lastLines << line;
        if (m_lastLines.size() > kKeptLines)
            m_lastLines.removeFirst();
        emit outputLine(line);
        // This line's progress was already emitted while it was pending. Clearing the mark lets an
        // identical later redraw be reported again.
        if (line == m_progressShown) {
            m_progressShown.clear();
            continue;
        }
        if (const auto parsed = parseBossacProgress(line))
            emit progress(*parsed);
    }
}

void FlashRun::onFinished(int exitCode, bool crashed)
{
    if (!m_running)
        return;
    takeLines(m_splitter.flush());
    if (m_cancelled) {
        end(FlashResult::Outcome::Cancelled, exitCode, text("The flashing run was stopped."));
        return;
    }
    // Exit codes and crashes of the earlier commands are not checked: the next command starts
    // regardless, and only cancellation cuts the list short.
    const bool last = m_next >= m_commands.size();
    if (!last) {
        startNext();
        return;
    }
    if (crashed)
        end(FlashResult::Outcome::Failed, exitCode, text("bossac stopped unexpectedly."));
    else if (exitCode != 0)
        end(FlashResult::Outcome::Failed, exitCode, text("bossac ended with exit code %1.").arg(exitCode));
    else
        end(FlashResult::Outcome::Succeeded, 0, QString());
}

void FlashRun::onFailedToStart(const QString &reason)
{
    if (!m_running)
        return;
    // The runner's own reason follows the install hint.
    end(FlashResult::Outcome::NotStarted, -1, bossacMissingText() + QLatin1Char(' ') + reason);
}

void FlashRun::end(FlashResult::Outcome outcome, int exitCode, const QString &detail)
{
    m_running = false;
    m_result.outcome = outcome;
    m_result.exitCode = exitCode;
    m_result.detail = detail;
    m_result.lastLines = m_lastLines;
    emit finished(m_result);
}
