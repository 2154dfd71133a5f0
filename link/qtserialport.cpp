#include "link/qtserialport.h"

#include "link/portaccess.h"

QtSerialPort::QtSerialPort(QObject *parent)
    : SerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

PortOpenResult QtSerialPort::open(const QString &name, int baud)
{
    close();
    m_name = name;
    m_port.setPortName(resolvePortName(name));
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite))
        return classifyOpenFailure(name, probePortAccess(name), m_port.error());
    // Whatever the controller sent while nobody listened (a boot banner, the
    // tail of an old reply) would otherwise be taken for the next answer.
    m_port.clear();
    return {};
}

void QtSerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPort::isOpen() const
{
    return m_port.isOpen();
}

bool QtSerialPort::setBaudRate(int baud)
{
    return m_port.setBaudRate(baud);
}

void QtSerialPort::write(const QByteArray &bytes)
{
    if (m_port.isOpen())
        m_port.write(bytes);
}

// The few bytes of a last command fit the system's buffer at once; the wait
// is only for a line that is stuck (flow control, a full adapter).
void QtSerialPort::flush()
{
    constexpr int kFlushWaitMs = 500;
    if (!m_port.isOpen())
        return;
    m_port.flush();
    if (m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(kFlushWaitMs);
}

QByteArray QtSerialPort::readAll()
{
    return m_port.readAll();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    // Errors of a failed open are the open's business; after a close nothing
    // is left to lose.
    if (!m_port.isOpen())
        return;
    QString reason;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
        reason = tr("The connection on serial port %1 was lost: the adapter was unplugged or the line hung up.")
                     .arg(m_name);
        break;
    case QSerialPort::WriteError:
        reason = tr("Could not send on serial port %1: the adapter was unplugged or the line hung up.").arg(m_name);
        break;
    default:
        return;
    }
    // Qt 6.4 keeps a hung-up port open and reports the same read error again
    // on every turn of the event loop, which pins a core. Closing here stops
    // the notifier, and the link hears about it once.
    m_port.close();
    emit connectionLost(reason);
}
