#pragma once

#include "link/serialport.h"

#include <QByteArray>
#include <QList>

// A port for tests: records every write, hands out whatever the test pushes
// as received, and can refuse to open or lose the connection on demand.
class FakePort : public SerialPort
{
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    PortOpenResult open(const QString &name, int baud) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool setBaudRate(int baud) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    // Bytes "from the controller": queued, then readyRead is emitted.
    void receive(const QByteArray &bytes);
    void hangUp(const QString &reason = QStringLiteral("The device was disconnected."));

    QList<QByteArray> written;   // one entry per write() call
    QString openedName;
    int baud = 0;
    int openCount = 0;
    PortOpenResult refuseOpen;   // returned by open() when not ok()

private:
    bool m_open = false;
    QByteArray m_pending;
};
