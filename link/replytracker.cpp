/*
 * Records in a set each command the link reports as answered, so a command answered twice counts
 * once, and unanswered filters a list against that set.
 */
#include "link/replytracker.h"

#include "link/devicelink.h"

ReplyTracker::ReplyTracker(DeviceLink &link, QObject *parent)
    : QObject(parent)
{
    connect(&link, &DeviceLink::commandAnswered, this, [this](const QString &command) { m_answered.insert(command); });
}

QStringList ReplyTracker::unanswered(const QStringList &commands) const
{
    QStringList silent;
    for (const QString &command : commands) {
        if (!m_answered.contains(command))
            silent << command;
    }
    return silent;
}
