#pragma once

#include <QObject>

// SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal or ssh session closed) and
// SIGQUIT as a Qt signal: the handler only writes a byte to a socket pair,
// and the stop is told in the event loop, where a program can still leave
// the controller as it should (the CO2 pass-through) before it ends. Writing
// to a closed terminal or pipe after a hang-up must not end the program
// before that either, so SIGPIPE is ignored. One per process.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    // nullptr when the system refuses the set-up. Once set up, every call
    // returns the same object while it lives (several ports of one run each
    // ask for it), and nullptr after it was deleted.
    static StopSignals *install(QObject *parent);

    bool received() const { return m_received; }

signals:
    void stopRequested();

private:
    explicit StopSignals(QObject *parent);
    void onSignal();

    bool m_received = false;
};
