/*
 * Builds the sensor poll's read commands from kSensors, one per sensor, in table order.
 */
#include "device/sensors.h"

#include "link/codec.h"

namespace sensors {

QStringList pollCommands()
{
    QStringList commands;
    for (const Sensor &s : kSensors)
        commands << QStringLiteral(":I") + codec::HexByte(uint8_t(s.iRegister)) + QLatin1Char('#');
    return commands;
}

} // namespace sensors
