#include "sim/ptybridge.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Closing the master discards what the terminal still holds for its reader,
// so a hang-up waits until the last answer has been read, but not for ever:
// nobody may be reading.
constexpr auto kDrainCheck = std::chrono::milliseconds(5);
constexpr int kDrainChecks = 200;

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyBridge::PtyBridge(SerialPort &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
{
    connect(&m_port, &SerialPort::readyRead, this, [this] {
        m_outgoing += m_port.readAll();
        writePending();
    });
    connect(&m_port, &SerialPort::connectionLost, this, &PtyBridge::hangUpWhenRead);
    m_drainTimer.setInterval(kDrainCheck);
    connect(&m_drainTimer, &QTimer::timeout, this, &PtyBridge::checkDrained);
}

PtyBridge::~PtyBridge()
{
    closeTerminal();
}

bool PtyBridge::open(QString *error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    char name[256];
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        *error = systemError("pseudo-terminal");
        closeTerminal();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(name);

    m_keepAlive = ::open(name, O_RDWR | O_NOCTTY);
    termios tio {};
    if (m_keepAlive < 0 || ::tcgetattr(m_keepAlive, &tio) != 0) {
        *error = systemError(name);
        closeTerminal();
        return false;
    }
    // A serial line passes bytes as they are: no echo of the commands back to
    // their sender, no CR/LF translation, no line editing.
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_keepAlive, TCSANOW, &tio) != 0) {
        *error = systemError("tcsetattr");
        closeTerminal();
        return false;
    }

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyBridge::readMaster);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PtyBridge::writePending);
    return true;
}

void PtyBridge::readMaster()
{
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_port.write(QByteArray(chunk, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}

void PtyBridge::writePending()
{
    while (m_master >= 0 && !m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outgoing.constData(), size_t(m_outgoing.size()));
        if (n > 0) {
            m_outgoing.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the terminal's buffer is full: go on when it has room
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
}

void PtyBridge::hangUpWhenRead()
{
    m_drainChecks = 0;
    m_drainTimer.start();
}

// The terminal passes bytes from the master to the reader's queue a moment
// after they were written, so the first look comes one interval later.
void PtyBridge::checkDrained()
{
    writePending();
    int unread = 0;
    const bool waiting
        = !m_outgoing.isEmpty() || (m_keepAlive >= 0 && ::ioctl(m_keepAlive, FIONREAD, &unread) == 0 && unread > 0);
    if (waiting && ++m_drainChecks < kDrainChecks)
        return;
    m_drainTimer.stop();
    closeTerminal();
    emit hungUp();
}

void PtyBridge::closeTerminal()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_keepAlive >= 0)
        ::close(m_keepAlive);
    if (m_master >= 0)
        ::close(m_master);
    m_keepAlive = -1;
    m_master = -1;
    m_outgoing.clear();
}
