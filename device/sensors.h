#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The sensors frame of the diagnostics page: eight live values (I registers)
// in the order the frame shows them and the sensor poll requests them.
namespace sensors {

constexpr int kSensorCount = 8;

struct Sensor
{
    int box; // Text1 index on the page
    int iRegister; // the I register requested and shown
    const char *label;
};

// "HUM_RAW" is requested and shown from I 10: the controller keeps its raw
// humidity there, and a box must show the register that was just read.
constexpr std::array<Sensor, kSensorCount> kSensors = {{
    {22, 0x04, "AmbientT"},
    {23, 0x02, "ChipcapT"},
    {26, 0x05, "NTC_Comp"},
    {27, 0x06, "RI1"},
    {28, 0x07, "RI2"},
    {29, 0x03, "ChipcapH"},
    {30, 0x08, "NTC_RAW"},
    {31, 0x10, "HUM_RAW"},
}};

inline QString label(int k)
{
    return QString::fromLatin1(kSensors[k].label);
}

// The sensor poll's eight reads, ":I04#" .. ":I10#", in frame order.
QStringList pollCommands();

} // namespace sensors
