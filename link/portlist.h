#pragma once

#include <QList>
#include <QString>

// One serial port the system reports.
struct PortEntry
{
    QString name;        // what to open and what the "PORT" setting keeps: "ttyUSB0", "COM3"
    QString description; // what the system says about the device; may be empty
    // A plug-in adapter (USB) or the simulated controller: what a first start
    // picks. Built-in UARTs are listed but not picked: a controller is wired
    // through an adapter, and an idle motherboard port would answer nothing.
    bool preferredDefault = false;
    // The text of the port list entry: "ttyUSB0 - FTDI FT232R USB UART, serial number A50285BI".
    QString label() const;
};

// The system's serial ports, sorted naturally (COM2 before COM10). Ports are
// only enumerated, not opened: opening toggles the modem lines, which resets
// some adapters' devices, and a port that is busy now is still worth listing.
QList<PortEntry> BuildPortList();

// The port a first start uses: the first preferred entry, else the first
// entry; empty for an empty list.
QString defaultPortName(const QList<PortEntry> &ports);

// True if the port can be opened now; it is opened and closed again. A port
// that is absent, held by another program or not allowed gives false.
bool PortAvailable(const QString &name);

// "FTDI FT232R USB UART, serial number A50285BI": who made the adapter, what
// it is and which one, from the parts the system knows.
QString portDescription(const QString &manufacturer, const QString &product, const QString &serialNumber);

// Order of names with numbers in them by the numbers' values, case ignored.
bool naturalLess(const QString &a, const QString &b);

// What to open for the text of the port box: a list entry (by its label or
// its name) gives that port's name; anything else is a name or device path
// the user typed (a /dev/serial/by-id/... link, a pseudo-terminal) and is
// tried as it stands.
QString portToOpen(const QString &selection, const QList<PortEntry> &ports);
