/*
 * Answers questions about a finished sequence from its list of sent commands and its decoded
 * replies.
 */
#include "cli/sequenceresult.h"

#include <algorithm>

QStringList SequenceResult::unanswered() const
{
    QStringList commands;
    for (const SentCommand &c : sent) {
        if (!c.answered)
            commands.append(c.command);
    }
    return commands;
}

bool SequenceResult::anyAnswered() const
{
    return std::any_of(sent.begin(), sent.end(), [](const SentCommand &c) { return c.answered; });
}

// Marks each index 0..count-1 that a decoded reply with this letter refreshed, ignoring indexes
// outside that range. For count 4 with replies for 1 and 3, the result is [0, 2].
QList<int> SequenceResult::notRefreshed(QChar letter, int count) const
{
    std::vector<bool> refreshed(size_t(count), false);
    for (const ReplyEffect &effect : decoded) {
        if (effect.letter == letter && effect.index >= 0 && effect.index < count)
            refreshed[size_t(effect.index)] = true;
    }
    QList<int> missing;
    for (int i = 0; i < count; ++i) {
        if (!refreshed[size_t(i)])
            missing.append(i);
    }
    return missing;
}
