#pragma once

#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <map>

// The CO2 sensor module of the simulated controller, as it answers behind
// the pass-through. Pure like the register model: the caller passes the
// time. Commands are lines without their line end; answers are lines that
// begin with a space and hold keys and five-digit fields, CR LF ended:
//
//   "K 0" / "K 1"      " K 00000" / " K 00001"; command / stream mode
//   "a", "A n"         " a 00016", " A 00008" (the filter, written and echoed)
//   "p NN"             " p 000NN 00VVV"   parameter byte NN
//   "P NN V"           " P 000NN 00VVV"   stored and echoed
//   "R NN"             " R 000NN 00VVV"   memory byte NN
//   "G"                " G 00000"; the level now reads the ambient concentration
//   "@", "*"           " @ 00103 00017", " * 00001"
//   anything else      " ? 00000"
// In stream mode a line " Z 00612 z 00598" (filtered and raw level) follows
// every second. Commands are answered in both modes.
class Co2SensorModel
{
public:
    explicit Co2SensorModel(const SimOptions &options);

    QByteArray handle(QByteArrayView command, SimTime now);

    bool streaming() const { return m_streaming; }
    QByteArray levelLine(SimTime now) const;
    // The filtered level the sensor reads now, ppm.
    int level(SimTime now) const;
    int parameter(int address) const { return m_params[address]; }
    int filter() const { return m_filter; }

private:
    QByteArray setParameter(QByteArrayView address, QByteArrayView value);

    std::array<uint8_t, 100> m_params {}; // addresses 00..99
    std::map<int, uint8_t> m_memory;
    int m_filter;
    int m_calibration = 0; // ppm added to the drifting reading by "G"
    bool m_streaming = true;
};
