#include "fuzzcheck.h"

#include "app/initext.h"

#include <QList>
#include <fuzzer/FuzzedDataProvider.h>

// The settings reader and writer. Users and installers edit the settings
// file by hand, so its text can be anything. A write may change only its own
// key: every other line stays byte for byte as it was (blank lines aside,
// which the writer tidies), and a read after it returns the written value.
//
// Input: the key, the value and the section name (each a libFuzzer random-
// length string), then the file's text.

namespace {

// The file's lines, with LF, CR LF and a lone CR all ending a line (the
// writer and reader treat all three alike), blank lines left out.
QList<QByteArray> filledLines(const QByteArray &text)
{
    QByteArray unified = text;
    unified.replace("\r\n", "\n");
    unified.replace('\r', '\n');
    QList<QByteArray> lines;
    for (const QByteArray &line : unified.split('\n')) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QString show(const QList<QByteArray> &lines)
{
    QByteArray joined;
    for (const QByteArray &line : lines)
        joined += line + '\n';
    return printable(joined);
}

// What a settings write must refuse before it reaches the text: a line break
// or '[' in the key or value, a line break in the section.
bool writable(const QString &key, const QString &value, const QString &section)
{
    const auto breaksLine
        = [](const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); };
    return !breaksLine(key) && !key.contains(QLatin1Char('[')) && !breaksLine(value)
        && !value.contains(QLatin1Char('[')) && !breaksLine(section);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString key = QString::fromUtf8(in.ConsumeRandomLengthString(64));
    const QString value = QString::fromUtf8(in.ConsumeRandomLengthString(64));
    // A section is given as its whole header line in lower case.
    const QString section = QStringLiteral("[%1]").arg(QString::fromUtf8(in.ConsumeRandomLengthString(16)).toLower());
    const QByteArray before = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());

    // The reader never fails, whatever the text.
    initext::ReadValue(before, key, section);
    if (!writable(key, value, section))
        return 0;

    const QByteArray after = initext::WriteValue(before, key, value, section);
    FUZZ_CHECK(after.endsWith("\r\n"), QStringLiteral("the file does not end with CR LF"));
    FUZZ_CHECK(initext::ReadValue(after, key, section) == value,
        QStringLiteral("read back \"%1\" after writing \"%2\" to %3=: %4")
            .arg(initext::ReadValue(after, key, section), value, key, printable(after)));
    // Writing the same value again changes nothing at all.
    FUZZ_CHECK(
        initext::WriteValue(after, key, value, section) == after, QStringLiteral("a second write changed the file"));

    // Every other line as it was: the written line replaced one line, was
    // put in under the section header, or came with a new section at the end.
    const QList<QByteArray> old = filledLines(before);
    const QList<QByteArray> now = filledLines(after);
    const QByteArray written = (key + QLatin1Char('=') + value).toUtf8();
    const QString lines = QStringLiteral(" was ") + show(old) + QStringLiteral(" now ") + show(now);
    qsizetype first = 0; // the first line that differs
    while (first < old.size() && first < now.size() && old[first] == now[first])
        ++first;
    if (now.size() == old.size()) {
        if (first == old.size()) {
            FUZZ_CHECK(old.contains(written), QStringLiteral("nothing written:") + lines);
        } else {
            FUZZ_CHECK(now[first] == written && now.mid(first + 1) == old.mid(first + 1),
                QStringLiteral("other lines changed:") + lines);
            FUZZ_CHECK(old[first].toLower().startsWith((key + QLatin1Char('=')).toUtf8().toLower()),
                QStringLiteral("replaced a line of another key:") + lines);
        }
    } else if (now.size() == old.size() + 1) {
        FUZZ_CHECK(first > 0 && now[first - 1].toLower() == section.toUtf8() && now[first] == written
                && now.mid(first + 1) == old.mid(first),
            QStringLiteral("the line was not put in under its section, or other lines changed:") + lines);
    } else {
        FUZZ_CHECK(now.size() == old.size() + 2 && first == old.size() && now[first] == section.toUtf8()
                && now[first + 1] == written,
            QStringLiteral("other lines changed:") + lines);
    }
    return 0;
}
