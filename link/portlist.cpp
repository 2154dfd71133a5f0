/*
 * Turns the system's serial port enumeration into sorted PortEntry items, picks a default among
 * them and maps the port box text back to a name to open. BuildPortList fills each description
 * through portDescription and sorts with naturalLess, which falls back to plain string order when
 * naturalCompare finds two names equal. defaultPortName and portToOpen both work on that sorted
 * list, so list order decides which entry they find first. PortAvailable is the only function here
 * that opens a port.
 */
#include "link/portlist.h"

#include "link/portaccess.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

QString PortEntry::label() const
{
    // An empty description gives the bare name, so no " - " separator is left hanging.
    return description.isEmpty() ? name : QStringLiteral("%1 - %2").arg(name, description);
}

QList<PortEntry> BuildPortList()
{
    QList<PortEntry> ports;
    const QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    // preferredDefault is set from whether the system reports a vendor identifier for the device.
    for (const QSerialPortInfo &info : found)
        ports.append({info.portName(), portDescription(info.manufacturer(), info.description(), info.serialNumber()),
                      info.hasVendorIdentifier()});
    // naturalLess is a strict order even for names that differ only in case or leading zeros, so
    // the result does not depend on the order the system enumerated the ports in.
    std::sort(ports.begin(), ports.end(), [](const PortEntry &a, const PortEntry &b) { return naturalLess(a.name, b.name); });
    return ports;
}

QString defaultPortName(const QList<PortEntry> &ports)
{
    // find_if takes the first preferred entry in sorted order: if ttyUSB1 and ttyUSB0 are both
    // preferred, ttyUSB0 is returned.
    const auto preferred = std::find_if(ports.begin(), ports.end(), [](const PortEntry &e) { return e.preferredDefault; });
    if (preferred != ports.end())
        return preferred->name;
    return ports.isEmpty() ? QString() : ports.first().name;
}

bool PortAvailable(const QString &name)
{
    QSerialPort port;
    // The name goes through resolvePortName first, the same step QtSerialPort::open takes, so the
    // check tries the same device the real open would.
    port.setPortName(resolvePortName(name));
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // Closed at once, so the check itself does not leave the port busy for the open that follows.
    port.close();
    return true;
}

QString portDescription(const QString &manufacturer, const QString &product, const QString &serialNumber)
{
    QString text = product.trimmed();
    const QString maker = manufacturer.trimmed();
    // Windows and many adapters repeat the maker in the product text.
    if (!maker.isEmpty() && !text.contains(maker, Qt::CaseInsensitive))
        text = text.isEmpty() ? maker : maker + QLatin1Char(' ') + text;
    const QString serial = serialNumber.trimmed();
    if (!serial.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("serial number ") + serial;
    return text;
}

namespace {

// Compares runs of digits by value and everything else letter by letter,
// case ignored; 0 when the names differ only in case or leading zeros.
int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            qsizetype endB = j;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros are skipped, but the last digit of a run is kept, so "000" compares as
            // "0".
            while (i < endA - 1 && a[i] == QLatin1Char('0'))
                ++i;
            while (j < endB - 1 && b[j] == QLatin1Char('0'))
                ++j;
            // Without leading zeros the longer number is the larger one.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            // Equal lengths: comparing the digit texts orders them by value, so in "COM15" against
            // "COM12" the runs "15" and "12" put COM12 first.
            const int digits = QStringView(a).sliced(i, endA - i).compare(QStringView(b).sliced(j, endB - j));
            if (digits != 0)
                return digits;
            i = endA;
            j = endB;
            continue;
        }
        // Outside digit runs each character is compared by its case-folded UTF-16 code unit, so
        // "ttyusb" and "TTYUSB" match here.
        const char16_t ca = a[i].toCaseFolded().unicode();
        const char16_t cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left sorts first, so "tty" comes before "ttyS0";
    // nothing left on both sides means equal.
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    // Example: "COM01" and "com1" compare equal here, so QString's case-sensitive order decides
    // and "COM01" comes first.
    const int order = naturalCompare(a, b);
    // Names equal in that order still need a fixed order among themselves.
    return order != 0 ? order < 0 : a < b;
}

QString portToOpen(const QString &selection, const QList<PortEntry> &ports)
{
    const QString text = selection.trimmed();
    for (const PortEntry &port : ports) {
        // The trimmed text is matched against both label and name, and the first match in list
        // order wins; text with no match is returned trimmed.
        if (port.label() == text || port.name == text)
            return port.name;
    }
    return text;
}
