#pragma once

#include "link/serialport.h"

#include <QSerialPort>
#include <QString>

// What the system says about a port's device, gathered after an open failed.
// Qt reports "busy" and "no permission" with the same error code, and its
// error text is the last errno of whatever call failed, so the message the
// user sees is built from these facts instead.
struct PortAccess
{
    bool exists = false;
    bool readWrite = false; // this user may open it for reading and writing
    QString devicePath;     // the device node itself, links followed
    QString ownerUser;
    QString ownerGroup;
    bool groupReadWrite = false; // members of ownerGroup may open it
    QString holder;              // the program holding it, when that can be seen
};

// The device a port name stands for, links followed: "ttyUSB0" and
// "/dev/serial/by-id/usb-FTDI_..." both give "/dev/ttyUSB0". A name the file
// system does not know (a Windows COM port, a device that is not there)
// comes back unchanged. Opening the node itself rather than a link keeps the
// lock file name the same whichever name the user typed.
QString resolvePortName(const QString &name);

PortAccess probePortAccess(const QString &name);

// Turns a failed open into one sentence the user can act on. qtError is what
// QSerialPort reported; it only tells the cases apart that the file system
// cannot (held by another program, not a serial device at all).
PortOpenResult classifyOpenFailure(const QString &name, const PortAccess &access, QSerialPort::SerialPortError qtError);
