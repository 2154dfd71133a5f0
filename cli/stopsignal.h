#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT) and SIGTERM for a command that runs until stopped: the
// signal handler only writes a byte to a socket pair, and the event loop
// turns it into stopRequested(), so the command ends where it chooses (after
// the pass on the line) and not inside a handler. While the object lives the
// signals do not end the program.
class StopSignal : public QObject
{
    Q_OBJECT
public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

    bool requested() const { return m_requested; }

signals:
    void stopRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
