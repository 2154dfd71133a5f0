#pragma once

#include "firmware/bossaccommand.h"
#include "firmware/bossacoutput.h"

#include <QList>
#include <QObject>
#include <QStringList>

class ProcessRunner;

// How a flashing run ended.
struct FlashResult
{
    enum class Outcome {
        Succeeded, // the last command ended with exit code 0
        Failed, // it ended with another code, or crashed
        NotStarted, // a command could not be started (tool missing)
        Cancelled, // the user stopped it
    };
    Outcome outcome = Outcome::Failed;
    int exitCode = -1;
    QString detail; // why, for the user; empty on success
    QStringList lastLines; // the tool's last output lines, for the report
    bool ok() const { return outcome == Outcome::Succeeded; }
};

// One flashing run: its command lines one after another, each started when
// the one before has ended. Only the last one's exit code counts (the runs
// before it unlock the flash, and bossac reports a region that was not
// locked as an error); a command that cannot be started ends the run at once,
// as nothing after it could start either. Output lines and progress are
// passed on as they come, so the window stays responsive and shows them.
class FlashRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeptLines = 8;

    explicit FlashRun(ProcessRunner &runner, QObject *parent = nullptr);

    void start(const QList<FlashCommandLine> &commands);
    void cancel();
    bool isRunning() const { return m_running; }
    const FlashResult &result() const { return m_result; }

signals:
    void commandStarted(const QString &commandLine);
    void outputLine(const QString &line);
    void progress(const BossacProgress &progress);
    void finished(const FlashResult &result);

private:
    void startNext();
    void onOutput(const QByteArray &chunk);
    void onFinished(int exitCode, bool crashed);
    void onFailedToStart(const QString &reason);
    void takeLines(const QStringList &lines);
    void end(FlashResult::Outcome outcome, int exitCode, const QString &detail);

    ProcessRunner &m_runner;
    QList<FlashCommandLine> m_commands;
    int m_next = 0;
    bool m_running = false;
    bool m_cancelled = false;
    OutputLineSplitter m_splitter;
    QStringList m_lastLines;
    QString m_progressShown; // the unfinished line whose progress was passed on
    FlashResult m_result;
};
