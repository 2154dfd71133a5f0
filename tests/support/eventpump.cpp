#include "tests/support/eventpump.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

} // namespace

bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadline.count())
            return false;
        // Conditions may depend on things outside Qt (a pseudo-terminal's
        // master side), so look again after a short while even without events.
        QEventLoop loop;
        QTimer::singleShot(kPollInterval, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}
