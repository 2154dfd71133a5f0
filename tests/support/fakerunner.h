#pragma once

#include "firmware/processrunner.h"

#include <QList>
#include <QStringList>

// A process runner for tests: records what would have been started and ends
// the "process" when the test says so.
class FakeRunner : public ProcessRunner
{
    Q_OBJECT
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    using ProcessRunner::ProcessRunner;

    QString locate(const QString &program) const override;
    void start(const QString &program, const QStringList &arguments) override;
    void stop() override;
    bool isRunning() const override { return m_running; }

    // The running program prints, ends, or turns out not to start.
    void print(const QByteArray &chunk) { emit output(chunk); }
    void finish(int exitCode);
    void refuseStart(const QString &reason);

    QList<Start> starts;
    bool installed = true; // locate() finds the program
    int stops = 0;

private:
    bool m_running = false;
};
