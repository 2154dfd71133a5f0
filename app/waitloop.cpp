#include "app/waitloop.h"

#include "app/fiber.h"

#include <QEventLoop>

WaitLoop::WaitLoop(QObject *parent)
    : QObject(parent)
{ }

void WaitLoop::exec()
{
    m_quit = false;
    m_running = true;
    m_fiber = Fiber::current();
    if (!m_fiber) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    } else {
        while (!m_quit)
            Fiber::yieldToCaller();
    }
    m_fiber = nullptr;
    m_running = false;
}

void WaitLoop::quit()
{
    if (!m_running || m_quit)
        return;
    m_quit = true;
    if (m_loop) {
        m_loop->quit();
        return;
    }
    // Called from a signal handler, maybe deep inside another fiber's call:
    // the waiting fiber goes on from the event loop, as a nested loop would.
    QMetaObject::invokeMethod(this, &WaitLoop::resumeFiber, Qt::QueuedConnection);
}

void WaitLoop::resumeFiber()
{
    if (m_fiber && m_quit && m_running)
        m_fiber->resume();
}
