#pragma once

#include "sim/co2sensor.h"
#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The controller's pass-through to its CO2 sensor, entered with ":SZ#". Until
// a "!" arrives, every byte goes to the sensor, which answers each line (LF
// ended, a CR before it ignored) and, in stream mode, sends its level every
// second by itself. Pure: the caller passes the time, collects the sensor's
// output when it is due and asks when the next is due.
//
// The sensor's lines leave one per write; the options split each write in
// pieces, or gather the lines of a time window into one write, as USB-serial
// adapters deliver them.
class SensorPassThrough
{
public:
    // One write of the sensor's output.
    struct Output
    {
        SimTime due;
        QByteArray bytes;
    };

    explicit SensorPassThrough(const SimOptions &options);

    bool active() const { return m_active; }
    void enter(SimTime now);
    // The controller restarted: nothing passes through any more.
    void stop();
    // Takes the sensor's input up to and including a "!", which ends the
    // pass-through; returns what follows it (the controller's again).
    QByteArrayView pass(QByteArrayView bytes, SimTime now);

    // The sensor's writes that are due by now, in order.
    std::vector<Output> collect(SimTime now);
    // When collect() will next have something; nothing while all is quiet.
    std::optional<SimTime> nextDue() const;

    const Co2SensorModel &sensor() const { return m_sensor; }

private:
    void queueLine(SimTime ready, QByteArray line);
    void queueStreamLines(SimTime upTo);
    void split(SimTime due, const QByteArray &bytes, std::vector<Output> &out) const;

    SimOptions m_options;
    Co2SensorModel m_sensor;
    bool m_active = false;
    QByteArray m_input; // an unfinished command line
    std::deque<std::pair<SimTime, QByteArray>> m_lines; // ready to go out, by time
    SimTime m_nextLevel {0};
};
