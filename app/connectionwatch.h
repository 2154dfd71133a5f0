#pragma once

#include <QObject>
#include <QString>

class DeviceLink;

// Whether the controller on the chosen port is answering. It goes down when
// the port cannot be opened or is lost (unplugged, hung up) and when a
// sequence ends without an answer to its last command; it comes up again with
// the next reply that is decoded. Values shown while it is down are what the
// controller said last, not what it says now: the window says so across the
// page area, and the session stops the polls, which would otherwise stop
// silently with their boxes still ticked.
class ConnectionWatch : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionWatch(DeviceLink &link, QObject *parent = nullptr);

    bool down() const { return m_down; }
    // What went wrong, as the port or the session put it (empty while up).
    QString problem() const { return m_problem; }
    // What the user can do about it (empty while up).
    QString advice() const;

    // The session's wording of a sequence that went unanswered.
    void noAnswer(const QString &message);

signals:
    // down() or problem() changed.
    void changed();

private:
    // Another port was chosen: nothing is known about it until it answers
    // or fails, so what the old one did is forgotten.
    void forget();
    void goDown(const QString &reason);
    void goUp();

    DeviceLink &m_link;
    bool m_down = false;
    QString m_problem;
    QString m_lastReported; // the port's last word, said before it reports the loss
};
