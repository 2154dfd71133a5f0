#include "sim/flashport.h"

#include "link/devicelink.h"
#include "sim/simulatedport.h"

QString bossacPortName(DeviceLink &link)
{
    // The simulated controller lives inside this program; bossac reaches its
    // boot loader through a pseudo-terminal it serves. One terminal serves
    // every run until the port is opened again, so a command line built
    // earlier still names it.
    auto *simulated = qobject_cast<SimulatedPort *>(link.port());
    if (!simulated)
        return link.portName();
    const QString open = simulated->terminalPath();
    if (!open.isEmpty())
        return open;
    QString error;
    const QString path = simulated->openTerminal(&error);
    if (path.isEmpty())
        link.log.AddLog(QStringLiteral("The simulated controller cannot serve bossac: ") + error);
    return path;
}
