#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// Starts one external program at a time, asynchronously, with an argument
// list (never through a shell), and reports its output as it comes and its
// end. The firmware windows and the command line use the QProcess one;
// tests give a scripted one, so the step machines run without a real tool.
class ProcessRunner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ProcessRunner() override = default;

    // The file `program` would be started from, or empty when it is not found
    // on PATH or is not executable.
    virtual QString locate(const QString &program) const = 0;
    virtual void start(const QString &program, const QStringList &arguments) = 0;
    // Ends the running program; finished() follows.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // Standard output and standard error, merged, in the order they came.
    void output(const QByteArray &chunk);
    void finished(int exitCode, bool crashed);
    // The program could not be started at all; no finished() follows.
    void failedToStart(const QString &reason);
};
