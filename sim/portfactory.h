#pragma once

#include "link/portlist.h"
#include "link/serialport.h"

#include <QList>
#include <QString>
#include <memory>

// The port object for a name the user chose: the in-process simulated
// controller for "SIMULATOR", the real serial port for anything else (a
// system port name or a device path). The window and kalvenor-cli both pick
// their port here, so the two offer the same choice.
std::unique_ptr<SerialPort> createPort(const QString &name);

// The system's ports, then "SIMULATOR": a tool started without hardware still
// has something to talk to, and it never hides a real port.
QList<PortEntry> BuildPortListWithSimulator();
