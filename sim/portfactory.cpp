#include "sim/portfactory.h"

#include "link/qtserialport.h"
#include "sim/simulatedport.h"

std::unique_ptr<SerialPort> createPort(const QString &name)
{
    if (name == QLatin1String(kSimulatorPortName))
        return std::make_unique<SimulatedPort>();
    return std::make_unique<QtSerialPort>();
}

QList<PortEntry> BuildPortListWithSimulator()
{
    QList<PortEntry> ports = BuildPortList();
    ports.append({QString::fromLatin1(kSimulatorPortName), QStringLiteral("simulated controller"), true});
    return ports;
}
