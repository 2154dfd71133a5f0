#pragma once

#include "link/registers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One command of a sequence as it went over the line.
struct SentCommand
{
    QString command;
    bool answered = false; // a reply arrived while it was the one awaited
};

// How a sequence ended, as far as the user must know it: values in the tables
// are only fresh where a command was answered.
struct SequenceResult
{
    bool normalEnd = false; // the last command got its reply
    bool connectionLost = false;
    QString lostReason;
    // The controller fell silent and the rest of the sequence was dropped.
    bool gaveUp = false;
    QStringList notSent;
    // The store command the link held back after an unconfirmed write
    // (":SP#", ":SU#"...), and the R registers whose writes went unconfirmed.
    QString storeWithheld;
    QList<int> unconfirmedRegisters;
    std::vector<SentCommand> sent;
    std::vector<ReplyEffect> decoded; // every reply that reached a table

    QStringList unanswered() const;
    // Indexes 0..count-1 of a reply letter that no decoded reply refreshed:
    // their table entries hold values from before this sequence.
    QList<int> notRefreshed(QChar letter, int count) const;
    bool anyAnswered() const;
    bool complete() const { return normalEnd && !connectionLost && !gaveUp && unanswered().isEmpty(); }
};
