#include "app/connectionwatch.h"

#include "link/devicelink.h"

#include <QCoreApplication>

ConnectionWatch::ConnectionWatch(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    // A port that cannot be opened reports its reason; a problem reported
    // while the port is open (a warning about its settings) leaves it usable.
    connect(&link, &DeviceLink::portProblem, this, [this](const QString &message) {
        m_lastReported = message;
        if (!message.isEmpty() && !m_link.isPortOpen())
            goDown(message);
    });
    // The port says why before it says it is gone.
    connect(&link, &DeviceLink::connectionLost, this, [this] { goDown(m_lastReported); });
    connect(&link, &DeviceLink::portChanged, this, &ConnectionWatch::forget);
    connect(&link, &DeviceLink::replyDecoded, this, &ConnectionWatch::goUp);
}

QString ConnectionWatch::advice() const
{
    if (!m_down)
        return {};
    return QCoreApplication::translate("ConnectionWatch",
        "The values shown are the last ones read. Check the cable and that the controller is powered, then press "
        "Read or choose the port again.");
}

void ConnectionWatch::forget()
{
    m_lastReported.clear();
    if (!m_down && m_problem.isEmpty())
        return;
    m_down = false;
    m_problem.clear();
    emit changed();
}

void ConnectionWatch::noAnswer(const QString &message)
{
    goDown(message);
}

void ConnectionWatch::goDown(const QString &reason)
{
    const QString problem
        = reason.isEmpty() ? QCoreApplication::translate("ConnectionWatch", "The controller does not answer.") : reason;
    if (m_down && problem == m_problem)
        return;
    m_down = true;
    m_problem = problem;
    emit changed();
}

void ConnectionWatch::goUp()
{
    if (!m_down)
        return;
    m_down = false;
    m_problem.clear();
    emit changed();
}
