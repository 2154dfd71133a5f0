#pragma once

#include <QString>

class DeviceLink;

// The port name bossac is given for the link's port: the system name or
// device path of a real port, or for the simulated controller the device path
// of the pseudo-terminal on which it serves its boot loader (empty when the
// system refuses one). The window and kalvenor-cli both ask here.
QString bossacPortName(DeviceLink &link);
