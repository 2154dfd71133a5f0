#include "sim/commandframer.h"

std::vector<CommandFramer::Frame> CommandFramer::push(QByteArrayView bytes, SimTime now)
{
    std::vector<Frame> frames;
    for (char c : bytes) {
        if (c == ':') {
            m_pending = QByteArray(1, c);
            m_started = now;
            continue;
        }
        if (m_pending.isEmpty())
            continue;
        m_pending += c;
        // An overlong frame is handed on so that it gets its "?" answer
        // instead of silently eating the commands that follow.
        if (c == '#' || m_pending.size() >= kMaxCommandLength) {
            frames.push_back({m_pending, m_started});
            m_pending.clear();
        }
    }
    return frames;
}
