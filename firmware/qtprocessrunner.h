#pragma once

#include "firmware/processrunner.h"

#include <QProcess>

// The real runner: a QProcess with the program and its arguments, output
// channels merged.
class QtProcessRunner : public ProcessRunner
{
    Q_OBJECT
public:
    explicit QtProcessRunner(QObject *parent = nullptr);
    ~QtProcessRunner() override;

    QString locate(const QString &program) const override;
    void start(const QString &program, const QStringList &arguments) override;
    void stop() override;
    bool isRunning() const override;

private:
    QProcess m_process;
};
