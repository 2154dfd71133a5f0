#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class DeviceLink;

// Which commands of the link's sequences got their own reply since clear().
// Only the reply to the command on the line counts (the link's
// commandAnswered): a late answer to a command that had already timed out
// leaves its value in the tables but does not make that command answered, so
// a stale table entry is never taken for a fresh one.
class ReplyTracker : public QObject
{
    Q_OBJECT
public:
    explicit ReplyTracker(DeviceLink &link, QObject *parent = nullptr);

    void clear() { m_answered.clear(); }
    bool answered(const QString &command) const { return m_answered.contains(command); }
    // The commands of the list that went without their reply, in its order.
    QStringList unanswered(const QStringList &commands) const;

private:
    QSet<QString> m_answered;
};
