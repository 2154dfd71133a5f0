#pragma once

#include "sim/simoptions.h"

#include <cstdint>

// What the controller's sensors and converter read at a given moment. The
// values drift slowly and repeat every minute, so a polling page shows them
// moving while a test that fixes the time gets exact numbers (at time 0
// every value is its resting value).
namespace livevalues {

constexpr int kLiveCount = 24; // I 00..17
constexpr int kConverterCount = 13; // A 00..0C

// I register: a single-precision float (I 02 "ChipcapT" rests at 21.5 °C).
float liveValue(int index, SimTime now);

// A channel: a 12-bit count, 4095 = 3.0 V.
int converterCount(int channel, SimTime now);

} // namespace livevalues
