/*
 * Answers the link from three 256-entry register sets: r for R and W, n for N, and l for L. A
 * write stores its value and every reply echoes the register. Commands listed in silent get no
 * reply, and the link is ticked while nothing new has been written.
 */
#include "scriptedcontroller.h"

#include "fakeport.h"
#include "link/codec.h"
#include "link/devicelink.h"

namespace {

constexpr int kStepLimit = 20000;

} // namespace

void ScriptedController::run(DeviceLink &link, FakePort &port)
{
    // The step limit ends a sequence that never finishes, so the test fails instead of hanging.
    for (int step = 0; step < kStepLimit && link.isRunning(); ++step) {
        if (port.written.size() > m_seen) {
            m_seen = port.written.size();
            const QByteArray command = port.written.last();
            if (!silent.contains(command))
                port.receive(reply(command));
        } else {
            link.tick();
        }
    }
}

QByteArray ScriptedController::reply(const QByteArray &command)
{
    // ":" letter II [VVVVVVVV] "#", or ":S" letter "#"
    if (command.size() == 4 && command.startsWith(":S"))
        return "!S" + command.mid(2, 1) + "#";
    // Commands shorter than five bytes read register 0.
    const char letter = command.size() > 1 ? command[1] : '?';
    const int index = command.size() >= 5 ? codec::ParseHexByte(QString::fromLatin1(command.mid(2, 2))) : 0;
    // Thirteen bytes are ':', the letter, two index digits, eight value digits and '#'.
    const bool write = command.size() == 13;
    const int32_t value = write ? codec::ParseHexLong(QString::fromLatin1(command.mid(4, 8))) : 0;
    std::array<int32_t, 256> *set = nullptr;
    switch (letter) {
    case 'R':
    case 'W':
        set = &r;
        break;
    case 'N':
        set = &n;
        break;
    case 'L':
        set = &l;
        break;
    default:
        // Other letters get zeros: ":U05#" answers "!U0500000000#".
        return "!" + command.mid(1, 3) + "00000000#";
    }
    if (write)
        (*set)[index] = value;
    // ":W0D0000002A#" stores 0x2A in r[0x0D] and replies "!W0D", then that value as HexLong writes
    // it, then '#'.
    return "!" + QByteArray(1, letter) + command.mid(2, 2) + codec::HexLong((*set)[index]).toLatin1() + "#";
}
