/*
 * Opens a pseudo-terminal master in raw, non-blocking mode and keeps the slave's path for the code
 * under test. write() and read() work on the master side, and hangUp() closes it. When setup
 * fails, ok() stays false and write() and read() do nothing.
 */
#include "tests/support/ptypair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return;
    const char *name = nullptr;
    // The slave can be opened only after grantpt and unlockpt succeed; ptsname gives its path.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || (name = ::ptsname(master)) == nullptr) {
        ::close(master);
        return;
    }
    // A new pseudo-terminal starts in cooked mode with echo: bytes the test
    // writes before the port is opened would come straight back to it.
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    m_master = master;
}

PtyPair::~PtyPair()
{
    hangUp();
}

void PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (ok() && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // EINTR and EAGAIN try again, so a full buffer keeps the loop going until the other side
        // reads. Any other error stops with the rest unsent.
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        if (n > 0)
            done += n;
    }
}

QByteArray PtyPair::read()
{
    QByteArray bytes;
    char chunk[256];
    while (ok()) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        // Zero or an error, including EAGAIN when nothing is waiting, ends the read.
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

void PtyPair::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Setting -1 makes a later hangUp(), such as the destructor's, do nothing.
    m_master = -1;
}
