/*
 * Turns catalogue bytes into an ID-to-text map and writes the built-in table in the same
 * tab-separated line format, so an exported table parses back.
 */
#include "app/langcatalogue.h"

#include "app/stringtable.h"

#include <QList>

namespace langcatalogue {

QHash<int16_t, QString> Parse(QByteArrayView bytes)
{
    QByteArray text = bytes.toByteArray();
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    QHash<int16_t, QString> texts;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf('\t');
        // A tab at position zero leaves no ID, and -1 means no tab; both skip the line.
        if (tab <= 0)
            continue;
        bool ok = false;
        // Values outside the 16-bit range, such as "70000", fail here and the line is skipped.
        const short id = line.left(tab).toShort(&ok);
        if (ok && !texts.contains(id))
            texts.insert(id, QString::fromUtf8(line.mid(tab + 1)));
    }
    return texts;
}

QByteArray FormatBuiltInTable()
{
    QByteArray out;
    for (const stringtable::Entry &entry : stringtable::BuiltInStrings())
        out += QByteArray::number(entry.id) + '\t' + QString::fromLatin1(entry.text).toUtf8() + "\r\n";
    return out;
}

} // namespace langcatalogue
