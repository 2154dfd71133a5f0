#include "sim/portfactory.h"

#include "link/qtserialport.h"
#include "sim/simulatedport.h"

#include <QCoreApplication>

std::unique_ptr<SerialPort> createPort(const QString &name)
{
    if (name == QLatin1String(kSimulatorPortName)) {
        // Nobody can switch a simulated controller off and on when the
        // firmware update asks for it, so it does so itself after flashing.
        SimOptions options;
        options.powerCycleAfterFlash = true;
        return std::make_unique<SimulatedPort>(options);
    }
    return std::make_unique<QtSerialPort>();
}

QList<PortEntry> BuildPortListWithSimulator()
{
    QList<PortEntry> ports = BuildPortList();
    // In the language chosen, as the window's caption says it.
    ports.append({QString::fromLatin1(kSimulatorPortName),
        QCoreApplication::translate("AppSession", "simulated controller"), true});
    return ports;
}
