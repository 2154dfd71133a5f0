#pragma once

#include <QByteArray>
#include <QSet>
#include <array>
#include <cstdint>

class DeviceLink;
class FakePort;

// A controller for the fake port, played one command at a time: reads are
// answered from its registers, writes are stored and echoed, service
// commands are acknowledged. Commands listed in silent get no answer, so the
// link gives up on them after its time-out ticks.
class ScriptedController
{
public:
    std::array<int32_t, 256> r {};
    std::array<int32_t, 256> n {};
    std::array<int32_t, 256> l {};
    QSet<QByteArray> silent;

    // Answers until the link's sequence has ended (or a generous step limit
    // is reached, so a looping queue fails the test instead of hanging it).
    void run(DeviceLink &link, FakePort &port);

private:
    QByteArray reply(const QByteArray &command);
    qsizetype m_seen = 0;
};
