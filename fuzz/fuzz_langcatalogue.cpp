#include "fuzzcheck.h"

#include "app/langcatalogue.h"

#include <QList>
#include <algorithm>

// The language catalogue reader. Catalogues come from translators' editors;
// whatever it takes from one must survive being written out in the
// catalogue format and read again, and no text may carry a line break.
// Decoding drops a byte order mark at the start of a text (as it does at the
// start of the file), so texts are compared without one.

namespace {

QByteArray format(const QHash<int16_t, QString> &texts)
{
    QList<int16_t> ids = texts.keys();
    std::sort(ids.begin(), ids.end());
    QByteArray out;
    for (const int16_t id : ids)
        out += QByteArray::number(id) + '\t' + texts[id].toUtf8() + "\r\n";
    return out;
}

QHash<int16_t, QString> withoutLeadingMarks(QHash<int16_t, QString> texts)
{
    for (QString &text : texts) {
        while (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QHash<int16_t, QString> texts
        = langcatalogue::Parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        FUZZ_CHECK(!it.value().contains(QLatin1Char('\n')), QStringLiteral("text %1 holds a line feed").arg(it.key()));
    const QHash<int16_t, QString> again = langcatalogue::Parse(format(texts));
    // The copies without marks only when it matters: this runs per input.
    FUZZ_CHECK(again == texts || withoutLeadingMarks(again) == withoutLeadingMarks(texts),
        QStringLiteral("%1 texts read, %2 after writing them out").arg(texts.size()).arg(again.size()));
    return 0;
}
