/*
 * Plays a controller from the replies table. Each new last write is answered exactly as listed, if
 * it is listed; while nothing new has been written, the link is ticked until it moves on or gives
 * up.
 */
#include "cannedreplies.h"

#include "fakeport.h"
#include "link/devicelink.h"

namespace {

constexpr int kStepLimit = 20000;

} // namespace

QList<QByteArray> CannedReplies::run(DeviceLink &link, FakePort &port)
{
    QList<QByteArray> handled;
    // Clamps the count of writes already seen, for a port whose written list has since shrunk.
    m_seen = std::min(m_seen, port.written.size());
    for (int step = 0; step < kStepLimit && link.isRunning(); ++step) {
        if (port.written.size() > m_seen) {
            m_seen = port.written.size();
            // Only the newest write is taken; earlier writes made since the last step are counted
            // as seen but not answered.
            const QByteArray command = port.written.last();
            handled.append(command);
            if (const auto reply = replies.constFind(command); reply != replies.constEnd())
                port.receive(*reply);
        } else {
            link.tick();
        }
    }
    return handled;
}
