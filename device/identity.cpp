#include "device/identity.h"

#include "app/langdll.h"
#include "device/registermap.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "link/registers.h"

namespace identity {
namespace {

// String IDs of the five captions.
constexpr int16_t kProductTypeText = 2500;
constexpr int16_t kUniqueIdText = 2501;
constexpr int16_t kFirmwareVersionText = 2502;
constexpr int16_t kSerialNumberText = 2503;
constexpr int16_t kDateCodeText = 2504;

// The queue count of the identity read: its 15 commands and the end mark.
constexpr int kIdentityQueueCount = 16;

QString twoDigits(uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Only spaces are trimmed: a name padded by hand with other characters keeps
// them, as the controller stores it.
QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QStringList IdentityCommands()
{
    using namespace regmap;
    using commands::MakeReadR;
    return {
        MakeReadR(kDeviceType),
        MakeReadR(kProductConfig),
        QStringLiteral(":U00#"),
        QStringLiteral(":U01#"),
        QStringLiteral(":U02#"),
        QStringLiteral(":U03#"),
        QStringLiteral(":U04#"),
        MakeReadR(kDateCode),
        MakeReadR(kFieldBus),
        MakeReadR(kFieldBusDeviceId),
        // Read again at the end so the page sees the latest feature flags.
        MakeReadR(kProductConfig),
        MakeReadR(kProductNameFirst),
        MakeReadR(kProductNameFirst + 1),
        MakeReadR(kProductNameFirst + 2),
        MakeReadR(kSerialNumber),
    };
}

void IdentityRead(DeviceLink &link)
{
    link.loadQueue(IdentityCommands(), kIdentityQueueCount);
}

QString ProductType(const QString &productName)
{
    // First match wins: a name holding both QAB and QAD is a 700.
    if (productName.contains(QLatin1String("QAD")))
        return QStringLiteral("KALVENOR 700");
    if (productName.contains(QLatin1String("QAV")))
        return QStringLiteral("KALVENOR 500");
    if (productName.contains(QLatin1String("QAB")))
        return QStringLiteral("KALVENOR 600");
    return QStringLiteral(" ");
}

QString ProductName(const RegisterTables &tables)
{
    return trimSpaces(regmap::unpackText(tables.RTable, regmap::kProductNameFirst, regmap::kProductNameBytes));
}

QString SerialText(const RegisterTables &tables)
{
    const int32_t serial = tables.RTable[regmap::kSerialNumber];
    if (serial == 0)
        return QString();
    return QChar::fromLatin1(char(regmap::byteOf(serial, 3))) + QLatin1Char('-')
        + QString::number(uint32_t(serial) & 0xFFFFFFu);
}

IdentityLines IdentityDisplay(const RegisterTables &tables, const TextSource &texts, const QLocale &locale)
{
    using namespace regmap;
    IdentityLines lines;
    QStringList words;
    for (int w = 0; w < kUniqueIdWords; ++w)
        words << tables.UStrings[kUniqueIdFirst + w];
    lines[0] = texts(kUniqueIdText) + QLatin1Char(' ') + words.join(QLatin1Char('-'));
    lines[1] = texts(kFirmwareVersionText) + QLatin1Char(' ') + locale.toString(tables.FirmwareVersion / 100.0, 'f', 2);
    lines[2] = texts(kProductTypeText) + QLatin1Char(' ') + ProductType(ProductName(tables));

    // A controller without a serial number has no date code either.
    const int32_t serial = tables.RTable[kSerialNumber];
    if (serial == 0) {
        lines[3] = texts(kSerialNumberText) + QStringLiteral(" N/A");
        lines[4] = texts(kDateCodeText) + QStringLiteral(" N/A");
        return lines;
    }
    lines[3] = texts(kSerialNumberText) + QLatin1Char(' ') + SerialText(tables);
    const int32_t date = tables.RTable[kDateCode];
    lines[4] = texts(kDateCodeText) + QLatin1Char(' ') + twoDigits(byteOf(date, 0)) + QLatin1Char('/')
        + twoDigits(byteOf(date, 1)) + QLatin1Char('/') + twoDigits(byteOf(date, 2));
    return lines;
}

IdentityLines EnglishIdentityLines(const RegisterTables &tables)
{
    // A text source with no catalogue loaded answers from the built-in table.
    const LangDll builtIn(QString(), QLocale::c());
    return IdentityDisplay(
        tables, [&builtIn](int16_t id) { return builtIn.GetLangString(id); }, QLocale::c());
}

} // namespace identity
