#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Line settings the controller and its boot loader use: always no parity,
// 8 data bits, 1 stop bit; only the rate changes.
constexpr int kControllerBaud = 9600; // "9600,n,8,1"
constexpr int kBootLoaderBaud = 115200; // "115200,n,8,1"

// Parses "9600,n,8,1" style settings; returns 0 for anything else.
int baudFromSettings(const QString &settings);

// Why a port could not be opened, told apart so the message can say what to do.
enum class PortOpenError {
    None,
    NotFound, // no such device
    NoPermission, // the user may not open the device
    Busy, // another program holds it
    Other,
};

// "Opened", "NotFound", "NoPermission", "Busy" or "Other": a stable word for
// scripts and tests that look at why an open failed.
const char *portOpenErrorName(PortOpenError error);

struct PortOpenResult
{
    PortOpenError error = PortOpenError::None;
    QString message; // one sentence a person can act on; empty on success
    bool ok() const { return error == PortOpenError::None; }
};

// The one port through which the tool talks to a controller. The link core
// uses only this interface; the real serial port, the in-process simulated
// controller and the test fakes implement it.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    // name: a system port name ("ttyUSB0"), a device path ("/dev/pts/7") or
    // the simulated controller's name. Bytes waiting from before are dropped.
    virtual PortOpenResult open(const QString &name, int baud) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool setBaudRate(int baud) = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual QByteArray readAll() = 0;
    // Hands whatever write() still holds to the system, so that a close
    // right after a write (leaving the CO2 pass-through at exit) loses none.
    virtual void flush() { }
    // A controller simulated inside the tool rather than hardware on a line:
    // whatever it reports must not be taken for a real unit.
    virtual bool isSimulated() const { return false; }

signals:
    void readyRead();
    // The device went away or failed (cable pulled, read or write error). The
    // port is already closed when this is emitted, and it is emitted once.
    void connectionLost(const QString &reason);
};
