/*
 * A test port: writes pile up in written, and bytes a test pushes with receive() wait until
 * readAll() takes them.
 */
#include "fakeport.h"

PortOpenResult FakePort::open(const QString &name, int baudRate)
{
    // Counted even when refused, so a test can see every attempt.
    ++openCount;
    if (!refuseOpen.ok())
        return refuseOpen;
    openedName = name;
    baud = baudRate;
    m_open = true;
    // Bytes received but not read before this open are dropped.
    m_pending.clear();
    return {};
}

bool FakePort::setBaudRate(int baudRate)
{
    baud = baudRate;
    return true;
}

void FakePort::write(const QByteArray &bytes)
{
    written.append(bytes);
}

QByteArray FakePort::readAll()
{
    return std::exchange(m_pending, {});
}

void FakePort::receive(const QByteArray &bytes)
{
    m_pending.append(bytes);
    emit readyRead();
}

void FakePort::hangUp(const QString &reason)
{
    // Marked closed before the signal, so handlers already see isOpen() false.
    m_open = false;
    emit connectionLost(reason);
}
