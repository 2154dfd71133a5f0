#pragma once

#include <QObject>

// SIGINT (Ctrl-C) and SIGTERM as a Qt signal: the handler only writes a byte
// to a socket pair, and the stop is told in the event loop, where a program
// can still leave the controller as it should (the CO2 pass-through) before
// it ends. One per process.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    // nullptr when the system refuses the set-up (or it was done already).
    static StopSignals *install(QObject *parent);

    bool received() const { return m_received; }

signals:
    void stopRequested();

private:
    explicit StopSignals(QObject *parent);
    void onSignal();

    bool m_received = false;
};
