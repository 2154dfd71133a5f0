#pragma once

#include <QByteArray>
#include <QHash>

class DeviceLink;
class FakePort;

// A controller played from a fixed table of wire texts: each command the link
// writes gets the reply listed for it, exactly as written; a command that is
// not listed gets no reply, so the link gives up on it after its time-out.
class CannedReplies
{
public:
    QHash<QByteArray, QByteArray> replies;

    // Answers, and ticks the link while a command waits, until the running
    // sequence has ended (or a step limit is reached, so a queue that never
    // ends fails the test instead of hanging it). Returns the commands
    // answered or given up on, in order.
    QList<QByteArray> run(DeviceLink &link, FakePort &port);

private:
    qsizetype m_seen = 0;
};
