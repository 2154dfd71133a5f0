#pragma once

#include "link/sequencerecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class DeviceLink;

// How a write sequence (a configuration load, the main "Write", WriteAllCnf)
// ended, as the user must hear it: a write is only done when the controller
// confirmed it with its reply. The controller is silent after ":SR#" while it
// restarts, so an unanswered restart is no unconfirmed command.
struct WriteOutcome
{
    int confirmed = 0; // ":W" commands that got their reply
    QList<int> confirmedRegisters; // their register indexes, in order
    int answered = 0; // every command that got its reply, writes or not
    QStringList unconfirmed; // commands sent that got no reply, in order
    QStringList notSent; // commands the sequence never sent (it stopped)
    bool connectionLost = false;
    bool interrupted = false; // another sequence replaced it (a page change)
    bool storeAndApplyConfirmed = false; // ":SU#" was sent and answered
    bool storeConfirmed = false; // ":SP#" or ":SF#" was sent and answered
    // The store command the link did not send because a write before it was
    // not confirmed; empty when none was held back.
    QString storeWithheld;
    // The sequence as the link recorded it, to send it again as it was.
    SequenceRecord record;

    // Every command was sent and confirmed.
    bool complete() const { return unconfirmed.isEmpty() && notSent.isEmpty() && !connectionLost && !interrupted; }
    // Not one command got a reply: the controller did not answer at all.
    bool noAnswer() const { return confirmed == 0 && !storeAndApplyConfirmed && !unconfirmed.isEmpty(); }
    // Nothing went out: the port would not open.
    bool nothingSent() const { return confirmed == 0 && unconfirmed.isEmpty() && !storeAndApplyConfirmed; }
    // The register writes of the sequence, sent or not.
    int writes() const;
    // The sequence ended with ":SU#" (sent or not).
    bool hadStoreAndApply() const;
};

// The window's message after a write sequence on `portName`: how many
// registers were written and confirmed, or that the controller did not
// answer, and which writes were not confirmed or not sent.
QString describeWriteOutcome(const WriteOutcome &outcome, const QString &portName);

// The message after a sequence that stopped before its store command (see
// DeviceLink): which writes the controller did not confirm, what was not
// sent, and that the controller runs with unsaved changes until it restarts.
QString describeWithheldStore(const SequenceRecord &record, const QStringList &notSent, const QString &portName);

// The register indexes of the ":W" commands among `commands`, in order.
QList<int> writtenRegisters(const QStringList &commands);
// "74-255, 182 registers" / "40, 1 register": a list of indexes as ranges
// and a count, for messages.
QString registerRanges(const QList<int> &indexes);

// Watches one write sequence on the link from its start to its end and
// reports the outcome. Only the reply to the command on the line counts as
// its confirmation (the link's own rule).
class WriteWatch : public QObject
{
    Q_OBJECT
public:
    explicit WriteWatch(DeviceLink &link, QObject *parent = nullptr);
    ~WriteWatch() override;

    // A watch that tells the user how the sequence ended (a window's
    // report, not a journal) is on the link's running sequence: whoever else
    // would tell the user leaves that to it.
    static bool isWatched(const DeviceLink &link);
    void setReportsToUser(bool reports) { m_reportsToUser = reports; }

    // Starts watching, then calls `startSequence` (which loads the link's
    // queue). A sequence that does not start (nothing to send) ends at once.
    void start(const std::function<void()> &startSequence);
    bool active() const { return m_active; }

signals:
    void finished(const WriteOutcome &outcome);

private:
    void finish();

    DeviceLink &m_link;
    WriteOutcome m_outcome;
    bool m_active = false;
    bool m_starting = false;
    bool m_reportsToUser = false;
    QList<QMetaObject::Connection> m_connections;
};
