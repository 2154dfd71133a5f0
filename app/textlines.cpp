/*
 * Walks the contents from one LF to the next, slicing each line and chopping a trailing CR. For
 * example, "a\r\nb\n" gives "a" and "b", because the loop ends once start passes the last LF.
 */
#include "app/textlines.h"

QList<QByteArrayView> splitLines(QByteArrayView contents)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < contents.size()) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        QByteArrayView line = contents.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    return lines;
}
