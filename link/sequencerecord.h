#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What became of the commands of one sequence: those the controller answered
// and those it left unanswered, in order, filled by the link as replies
// arrive and time-outs pass. It is the one place that knows whether every
// write of a sequence was confirmed, so the rule for storing and every report
// of an incomplete write ask it instead of keeping records of their own.
class SequenceRecord
{
public:
    // A new sequence: its commands as loaded, from queue entry startPos on,
    // and the progress count it was loaded with.
    void start(const QStringList &commands, int count, int startPos);
    // The sequence as loaded, so it can be loaded again as it was.
    const QStringList &commands() const { return m_commands; }
    int count() const { return m_count; }
    int startPos() const { return m_startPos; }

    void commandAnswered(const QString &command);
    void commandUnanswered(const QString &command);

    const QStringList &answered() const { return m_answered; }
    const QStringList &unanswered() const { return m_unanswered; }
    // Did the command (":R05#", ":W0D...#") get its reply in this sequence?
    bool wasAnswered(const QString &command) const { return m_answered.contains(command); }
    // The writes of a value (":W", ":D", ":L" with eight hex digits) that
    // went unanswered, in order.
    QStringList unconfirmedWrites() const;
    bool hasUnconfirmedWrite() const { return !unconfirmedWrites().isEmpty(); }
    // The R register indexes of the unconfirmed ":W" writes.
    QList<int> unconfirmedRegisters() const;

    // The store command the sequence stopped before, because a write before
    // it was not confirmed; empty when it stopped at none.
    QString withheldStore() const { return m_withheldStore; }
    void setWithheldStore(const QString &command) { m_withheldStore = command; }

private:
    QStringList m_commands;
    int m_count = 0;
    int m_startPos = 0;
    QStringList m_answered;
    QStringList m_unanswered;
    QString m_withheldStore;
};
