#include "app/fiber.h"

#include <QtGlobal>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KALVENOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVENOR_ASAN 1
#endif
#endif

#ifdef KALVENOR_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// One thread runs the fibers, so plain statics hold the running one.
Fiber *g_current = nullptr;
Fiber *g_starting = nullptr;

void startSwitch(
    [[maybe_unused]] void **fakeStack, [[maybe_unused]] const void *bottom, [[maybe_unused]] std::size_t bytes)
{
#ifdef KALVENOR_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, bytes);
#endif
}

void finishSwitch(
    [[maybe_unused]] void *fakeStack, [[maybe_unused]] const void **oldBottom, [[maybe_unused]] std::size_t *oldBytes)
{
#ifdef KALVENOR_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, oldBottom, oldBytes);
#endif
}

} // namespace

Fiber::Fiber(std::function<void()> body, QString name)
    : m_body(std::move(body))
    , m_name(std::move(name))
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    m_stackBytes = kStackBytes + page;
    // The lowest page stays inaccessible: a stack overflow faults there
    // instead of writing over whatever lies below.
    m_stack = ::mmap(nullptr, m_stackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m_stack == MAP_FAILED)
        qFatal("Fiber: no memory for a stack");
    ::mprotect(m_stack, page, PROT_NONE);
}

Fiber::~Fiber()
{
    // A fiber stopped half-way still owns objects on its stack that others
    // may point to; its memory is kept rather than reused under them.
    if (m_started && !m_finished)
        return;
    ::munmap(m_stack, m_stackBytes);
}

Fiber *Fiber::current()
{
    return g_current;
}

void Fiber::resume()
{
    if (g_current)
        qFatal("Fiber: resumed from inside another fiber");
    if (m_finished)
        return;
    if (!m_started) {
        m_started = true;
        ::getcontext(&m_context);
        m_context.uc_stack.ss_sp = m_stack;
        m_context.uc_stack.ss_size = m_stackBytes;
        m_context.uc_link = nullptr;
        g_starting = this;
        ::makecontext(&m_context, &Fiber::entry, 0);
    }
    g_current = this;
    void *fakeStack = nullptr;
    startSwitch(&fakeStack, m_stack, m_stackBytes);
    ::swapcontext(&m_caller, &m_context);
    finishSwitch(fakeStack, nullptr, nullptr);
    g_current = nullptr;
}

void Fiber::yieldToCaller()
{
    Fiber *self = g_current;
    if (!self)
        qFatal("Fiber: yield outside a fiber");
    self->switchOut();
}

void Fiber::switchOut()
{
    void *fakeStack = nullptr;
    // A finished fiber never comes back: its fake stack is released.
    startSwitch(m_finished ? nullptr : &fakeStack, m_callerStackBottom, m_callerStackBytes);
    ::swapcontext(&m_context, &m_caller);
    finishSwitch(fakeStack, &m_callerStackBottom, &m_callerStackBytes);
}

void Fiber::entry()
{
    Fiber *self = g_starting;
    g_starting = nullptr;
    finishSwitch(nullptr, &self->m_callerStackBottom, &self->m_callerStackBytes);
    self->m_body();
    self->m_finished = true;
    self->switchOut();
}
