#pragma once

#include "sim/commandframer.h"
#include "sim/controllermodel.h"
#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// One command as the controller received it.
struct ReceivedCommand
{
    int number = 0; // from 1, in the order of arrival
    SimTime at {0}; // when its '#' arrived
    QByteArray command; // ':' .. '#'
    bool answered = false;
};

// Bytes the controller puts on the line at a given time, or the line hanging
// up at that time.
struct Delivery
{
    SimTime due {0};
    QByteArray bytes;
    bool hangUp = false;
};

struct SessionOutput
{
    std::vector<ReceivedCommand> commands;
    std::vector<Delivery> deliveries; // in order of due time
};

// A controller on its serial line: assembles commands, lets the model answer
// them, and decides when each reply reaches the other end and which faults
// spoil it. Pure like the model: the caller passes the time and delivers the
// bytes itself (the in-process port on a timer, kalvenor-sim on a
// pseudo-terminal).
class ControllerSession
{
public:
    explicit ControllerSession(const SimOptions &options);

    SessionOutput receive(QByteArrayView bytes, SimTime now);

    bool hungUp() const { return m_hungUp; }

    // The time an 8N1 line (start bit, 8 data bits, stop bit) needs for this
    // many characters at the paced rate, rounded up; 0 without pacing.
    SimTime lineTime(qsizetype chars) const;

private:
    bool replyLost(int number, char letter) const;
    SimTime schedule(
        const QByteArray &reply, const CommandFramer::Frame &frame, SimTime now, std::vector<Delivery> &out);

    SimOptions m_options;
    CommandFramer m_framer;
    ControllerModel m_model;
    int m_count = 0;
    SimTime m_lineFree {0}; // the end of the last reply put on the line
    bool m_hungUp = false;
};
