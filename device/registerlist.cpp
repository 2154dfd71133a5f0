#include "device/registerlist.h"

#include <QStringList>

QString registerList(const QList<int> &indexes)
{
    QStringList parts;
    for (qsizetype i = 0; i < indexes.size();) {
        qsizetype end = i;
        while (end + 1 < indexes.size() && indexes[end + 1] == indexes[end] + 1)
            ++end;
        parts << (end == i ? QString::number(indexes[i]) : QStringLiteral("%1-%2").arg(indexes[i]).arg(indexes[end]));
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}
