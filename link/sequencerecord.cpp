/*
 * Keeps one sequence's answered and unanswered lists, which start resets, and works out from the
 * unanswered ones which value writes and registers lack confirmation.
 */
#include "link/sequencerecord.h"

#include "link/codec.h"
#include "link/commands.h"

void SequenceRecord::start(const QStringList &commands, int count, int startPos)
{
    m_commands = commands;
    m_count = count;
    m_startPos = startPos;
    // start also clears the withheld store, so nothing from the previous sequence carries over.
    m_answered.clear();
    m_unanswered.clear();
    m_withheldStore.clear();
}

void SequenceRecord::commandAnswered(const QString &command)
{
    m_answered << command;
}

void SequenceRecord::commandUnanswered(const QString &command)
{
    m_unanswered << command;
}

QStringList SequenceRecord::unconfirmedWrites() const
{
    QStringList writes;
    for (const QString &command : m_unanswered) {
        if (commands::isValueWrite(command))
            writes << command;
    }
    return writes;
}

QList<int> SequenceRecord::unconfirmedRegisters() const
{
    QList<int> indexes;
    for (const QString &command : m_unanswered) {
        // Characters 2 and 3 of a ":W" command are the register index in hex, so ":W0D...#" yields
        // 13.
        if (commands::isValueWrite(command) && command[1] == QLatin1Char('W'))
            indexes << codec::ParseHexByte(command.mid(2, 2));
    }
    return indexes;
}
