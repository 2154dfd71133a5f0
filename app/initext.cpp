#include "app/initext.h"

#include <QList>

namespace initext {

namespace {

// Case folding is ASCII-only so that a lower-cased copy keeps every byte
// offset of the original: the writer finds positions in one and edits the
// other.
QByteArray Lower(QByteArrayView bytes)
{
    return bytes.toByteArray().toLower();
}

// Files edited on Linux may end lines with LF alone (or old Mac CR). The
// writer's patterns expect CR LF, so everything is brought to CR LF first;
// a missing final line break is added so every line, the last included, is
// closed by CR LF. Without this the writer would not see the sections of
// such a file and would append a second one that the reader never reaches.
QByteArray WithCrLfLines(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    out.replace("\n", "\r\n");
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

// Only line breaks: a tab, a NUL or any other character at the end of the
// last line belongs to that line's value, and trimming it would change the
// value of a key the caller never touched.
bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

QString ReadValue(QByteArrayView text, const QString &key, const QString &section)
{
    const QByteArray wantedSection = section.toUtf8();
    const QByteArray keyPrefix = Lower(key.toUtf8()) + '=';
    const QList<QByteArray> lines = WithCrLfLines(text).split('\n');

    bool inSection = false;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray lower = Lower(line);
        const bool hasBracket = lower.contains('[');
        if (hasBracket)
            inSection = false;
        if (lower == wantedSection)
            inSection = true;
        if (!hasBracket && inSection && lower.startsWith(keyPrefix))
            return QString::fromUtf8(line.mid(keyPrefix.size()));
    }
    return {};
}

QByteArray WriteValue(QByteArrayView text, const QString &key, const QString &value, const QString &section)
{
    const QByteArray sectionBytes = section.toUtf8();
    const QByteArray keyLine = key.toUtf8() + '=' + value.toUtf8();
    const QByteArray sectionPattern = "\r\n" + sectionBytes + '\r';
    const QByteArray keyPattern = '\n' + Lower(key.toUtf8()) + '=';

    // The leading line break lets a header on the first line match the
    // pattern; the trailing "[]" closes the last section for the key search.
    QByteArray work = "\r\n" + WithCrLfLines(text) + "[]";
    const QByteArray lower = Lower(work);
    work.chop(2);

    const qsizetype sectionPos = lower.indexOf(sectionPattern);
    if (sectionPos < 0) {
        work += "\r\n\r\n" + sectionBytes + "\r\n" + keyLine;
    } else {
        const qsizetype headerEnd = sectionPos + sectionPattern.size();
        const qsizetype nextSection = lower.indexOf('[', headerEnd);
        const qsizetype keyPos = lower.indexOf(keyPattern, sectionPos);
        if (keyPos >= 0 && keyPos < nextSection) {
            const qsizetype lineStart = keyPos + 1;
            // Every line is closed by CR LF, so the CR is there.
            const qsizetype lineEnd = work.indexOf('\r', lineStart);
            work.replace(lineStart, lineEnd - lineStart, keyLine);
        } else {
            // headerEnd is just past the header's CR; its LF follows.
            work.insert(headerEnd + 1, keyLine + "\r\n");
        }
    }

    work.remove(0, 1);
    while (work.contains("\r\n\r\n\r\n"))
        work.replace("\r\n\r\n\r\n", "\r\n\r\n");
    while (!work.isEmpty() && IsLineBreak(work.back()))
        work.chop(1);
    qsizetype start = 0;
    while (start < work.size() && IsLineBreak(work[start]))
        ++start;
    work.remove(0, start);
    return work + "\r\n";
}

} // namespace initext
