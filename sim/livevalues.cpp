#include "sim/livevalues.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace livevalues {

namespace {

constexpr SimTime kDriftPeriod = std::chrono::seconds(60);

double drift(SimTime now)
{
    const double phase = double(now.count() % kDriftPeriod.count()) / double(kDriftPeriod.count());
    return std::sin(2.0 * std::numbers::pi * phase);
}

struct Live
{
    float rest;
    float swing;
};

// Index: meaning on the controller. The raw humidity is in both 0B and 10,
// since the sensors frame asks for one and shows the other.
constexpr Live kLive[kLiveCount] = {
    {612.0f, 40.0f}, // 00 CO2, ppm
    {340.0f, 15.0f}, // 01 light, lux
    {21.5f, 0.3f}, // 02 ChipcapT, °C
    {45.0f, 1.5f}, // 03 ChipcapH, %RH
    {21.8f, 0.3f}, // 04 AmbientT, °C
    {22.1f, 0.2f}, // 05 NTC_Comp, °C
    {10000.0f, 0.0f}, // 06 RI1, ohm
    {4700.0f, 0.0f}, // 07 RI2, ohm
    {1987.0f, 6.0f}, // 08 NTC_RAW, counts
    {21.0f, 0.0f}, // 09 set point, °C
    {1.0f, 0.0f}, // 0A digital inputs
    {44.6f, 1.5f}, // 0B HUM_RAW, %RH
    {5.0f, 0.0f}, // 0C AO1, V
    {2.5f, 0.0f}, // 0D AO2, V
    {0.0f, 0.0f}, // 0E AO3, V
    {0.0f, 0.0f}, // 0F AO4, V
    {44.6f, 1.5f}, // 10 HUM_RAW, %RH
    {1013.2f, 0.4f}, // 11 air pressure, hPa
    {3.3f, 0.0f}, // 12 supply, V
    {24.1f, 0.0f}, // 13 board temperature, °C
    {0.0f, 0.0f}, // 14 triac 1
    {1.0f, 0.0f}, // 15 triac 2
    {150.0f, 0.0f}, // 16 TVOC, ppb
    {0.0f, 0.0f}, // 17 alarms
};

struct Count
{
    int rest;
    int swing;
};

constexpr Count kCounts[kConverterCount] = {
    {2130, 3}, // 0 NTC temperature sensor
    {1210, 3}, // 1 Res1/Lux
    {2900, 0}, // 2 Res2/Pot
    {2050, 2}, // 3 NTC compensation
    {1365, 0}, // 4 AO1 feedback
    {2048, 0}, // 5 AO2 feedback
    {2730, 0}, // 6 AO3 feedback
    {3412, 0}, // 7 AO4 feedback
    {2000, 0}, // 8 touch X
    {1900, 0}, // 9 touch Y
    {820, 4}, // 10 pressure
    {1024, 0}, // 11
    {4095, 0}, // 12 reference
};

} // namespace

float liveValue(int index, SimTime now)
{
    Q_ASSERT(index >= 0 && index < kLiveCount);
    const Live &l = kLive[index];
    return l.rest + float(l.swing * drift(now));
}

int converterCount(int channel, SimTime now)
{
    Q_ASSERT(channel >= 0 && channel < kConverterCount);
    const Count &c = kCounts[channel];
    return std::clamp(c.rest + int(std::lround(c.swing * drift(now))), 0, 4095);
}

} // namespace livevalues
