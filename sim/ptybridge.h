#pragma once

#include "link/serialport.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

// Serves a port (the simulated controller) on a pseudo-terminal, so that any
// program, the tool's real serial path included, can open the terminal's
// device as if a controller were plugged in. Bytes written to the terminal
// go to the port; what the port answers is written back.
class PtyBridge : public QObject
{
    Q_OBJECT
public:
    explicit PtyBridge(SerialPort &port, QObject *parent = nullptr);
    ~PtyBridge() override;

    // Creates the terminal; false with *error filled when the system refuses.
    bool open(QString *error);
    QString devicePath() const { return m_devicePath; }

signals:
    // The port hung up; the terminal is closed, and its user sees a hang-up.
    void hungUp();

private:
    void readMaster();
    void writePending();
    void hangUpWhenRead();
    void checkDrained();
    void closeTerminal();

    SerialPort &m_port;
    int m_master = -1;
    // Our own descriptor of the terminal's device. While any descriptor of it
    // is open the master reads normally between clients; with none, every
    // read fails with EIO at once, and the read notifier would spin.
    int m_keepAlive = -1;
    QString m_devicePath;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QByteArray m_outgoing; // answers the terminal has not taken yet
    QTimer m_drainTimer;
    int m_drainChecks = 0;
};
