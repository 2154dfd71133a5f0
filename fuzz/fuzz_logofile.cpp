#include "fuzzcheck.h"

#include "app/textlines.h"
#include "device/bulkroutines.h"

#include <QRegularExpression>

// The logo file reader. An accepted file is sent to the controller as it
// stands, so every command it yields must be a well-formed logo write of one
// of the registers 00..7F, and nothing else.

namespace {

bool isLogoWrite(const QString &line)
{
    static const QRegularExpression write(QRegularExpression::anchoredPattern(QStringLiteral(":L[0-7][0-9A-F]{9}#")));
    return write.match(line).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView contents(reinterpret_cast<const char *>(data), qsizetype(size));
    const LogoFile logo = parseLogoFile(contents);
    const QList<QByteArrayView> lines = splitLines(contents);
    const qsizetype used = std::min<qsizetype>(lines.size(), LogoFile::kMaxLogoLines);

    if (logo.ok()) {
        FUZZ_CHECK(!logo.commands.isEmpty(), QStringLiteral("an accepted file with nothing to send"));
        FUZZ_CHECK(logo.commands.size() == used,
            QStringLiteral("%1 commands from %2 lines").arg(logo.commands.size()).arg(used));
        for (qsizetype i = 0; i < logo.commands.size(); ++i) {
            FUZZ_CHECK(isLogoWrite(logo.commands[i]), QStringLiteral("accepted: ") + logo.commands[i]);
            FUZZ_CHECK(logo.commands[i] == QString::fromLatin1(lines[i]),
                QStringLiteral("line %1 sent as something else").arg(i + 1));
        }
        return 0;
    }

    FUZZ_CHECK(logo.commands.isEmpty(), QStringLiteral("a refused file still has commands"));
    FUZZ_CHECK(logo.errorLine >= 0 && logo.errorLine <= used, QStringLiteral("fault line %1").arg(logo.errorLine));
    if (logo.errorLine == 0) {
        FUZZ_CHECK(contents.isEmpty(), QStringLiteral("a file with lines refused as a whole"));
        return 0;
    }
    // The fault is the first line that is not a logo write.
    for (int i = 0; i + 1 < logo.errorLine; ++i)
        FUZZ_CHECK(isLogoWrite(QString::fromLatin1(lines[i])), QStringLiteral("line %1 was let through").arg(i + 1));
    FUZZ_CHECK(!isLogoWrite(QString::fromLatin1(lines[logo.errorLine - 1])),
        QStringLiteral("line %1 refused although it is a logo write").arg(logo.errorLine));
    return 0;
}
