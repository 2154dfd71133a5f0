/*
 * Formats register index lists for messages, collapsing runs of consecutive indexes into
 * "first-last".
 */
#include "device/registerlist.h"

#include <QStringList>

namespace {

template <typename Name>
QString listOf(const QList<int> &indexes, Name name)
{
    QStringList parts;
    for (qsizetype i = 0; i < indexes.size();) {
        qsizetype end = i;
        // A run only extends while each index is one more than the last. Unsorted input gives
        // more, shorter runs. A duplicate such as 3, 3 shows as "3, 3".
        while (end + 1 < indexes.size() && indexes[end + 1] == indexes[end] + 1)
            ++end;
        // Each end of a run goes through the same formatter, so the hex form gives "28-2B".
        parts << (end == i ? name(indexes[i]) : name(indexes[i]) + QLatin1Char('-') + name(indexes[end]));
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

QString registerList(const QList<int> &indexes)
{
    return listOf(indexes, [](int index) { return QString::number(index); });
}

QString hexRegisterList(const QList<int> &indexes)
{
    return listOf(
        indexes, [](int index) { return QString::number(index, 16).rightJustified(2, QLatin1Char('0')).toUpper(); });
}
