#pragma once

#include "link/serialport.h"

#include <QSerialPort>

// The real serial port. Besides wrapping QSerialPort it does two things Qt
// 6.4 does not: it drops bytes left in the driver from before the open, and
// it turns a port that failed while open (adapter pulled, line hung up) into
// one connectionLost instead of an endless stream of errors.
class QtSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject *parent = nullptr);

    PortOpenResult open(const QString &name, int baud) override;
    void close() override;
    bool isOpen() const override;
    bool setBaudRate(int baud) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void flush() override;

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port {this}; // a child, so tests can watch its raw signals
    QString m_name;
};
