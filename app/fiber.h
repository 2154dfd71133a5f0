#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <ucontext.h>

// A function that runs on a stack of its own and can stop half-way
// (yieldToCaller) to be resumed later where it stopped. Many controllers are
// served from one thread and one event loop this way: each port's command
// keeps reading as straight-line code, and where it waits for the line it
// hands the thread back instead of running a nested event loop, which would
// make every other port wait for it to end first.
//
// A fiber is only ever resumed from the thread's own stack (the event loop),
// never from inside another fiber.
class Fiber
{
public:
    static constexpr std::size_t kStackBytes = 1024 * 1024;

    explicit Fiber(std::function<void()> body, QString name = QString());
    ~Fiber();
    Fiber(const Fiber &) = delete;
    Fiber &operator=(const Fiber &) = delete;

    // Runs the body until it yields or returns.
    void resume();
    bool finished() const { return m_finished; }
    const QString &name() const { return m_name; }

    // The fiber running now; nullptr on the thread's own stack.
    static Fiber *current();
    // Hands the thread back to whoever resumed the current fiber.
    static void yieldToCaller();

private:
    static void entry();
    void switchOut();

    std::function<void()> m_body;
    QString m_name;
    ucontext_t m_context {};
    ucontext_t m_caller {};
    void *m_stack = nullptr;
    std::size_t m_stackBytes = 0;
    bool m_started = false;
    bool m_finished = false;
    // The stack left by resume(), for AddressSanitizer's bookkeeping.
    const void *m_callerStackBottom = nullptr;
    std::size_t m_callerStackBytes = 0;
};
