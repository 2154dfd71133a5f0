#pragma once

#include <QObject>

class Fiber;

// Waits until quit() the way a local QEventLoop does, and is written like
// one: connect the ending signals to quit(), then exec(). On the thread's own
// stack it is a QEventLoop. Inside a fiber it hands the thread back to the
// event loop that runs every fiber and comes back once quit() has been
// called, so several commands can wait at the same time without nesting
// their loops (a nested loop returns only after every loop opened inside it
// has ended).
class WaitLoop : public QObject
{
    Q_OBJECT
public:
    explicit WaitLoop(QObject *parent = nullptr);

    void exec();
    bool isRunning() const { return m_running; }

public slots:
    void quit();

private:
    void resumeFiber();

    Fiber *m_fiber = nullptr;
    class QEventLoop *m_loop = nullptr;
    bool m_running = false;
    bool m_quit = false;
};
