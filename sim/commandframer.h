#pragma once

#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Cuts the controller's input into commands, ':' through '#'. Bytes arrive in
// whatever chunks the line delivers, so an unfinished command is kept for the
// next arrival. Bytes outside a command are line noise and are dropped; a ':'
// inside a command starts it again, as the controller resynchronises on it.
class CommandFramer
{
public:
    // The longest command is ":W" II VVVVVVVV "#" (13 characters); anything
    // this long without its '#' cannot become a command any more.
    static constexpr int kMaxCommandLength = 32;

    struct Frame
    {
        QByteArray command; // ':' .. '#', or the overlong text without its '#'
        SimTime started; // when its ':' arrived
    };

    std::vector<Frame> push(QByteArrayView bytes, SimTime now);

private:
    QByteArray m_pending; // empty while outside a command
    SimTime m_started {0};
};
