/*
 * Builds the sensor's command texts, reads its five-digit number fields, and decides whether a
 * text is a command the tool may send. Each builder appends kLineEnd. isKnownCommand strips that
 * end and matches what is left against fixed texts, or against a prefix whose address and value
 * pass the tables and checks below, so an address outside the tables is refused.
 */
#include "co2/co2protocol.h"

#include <algorithm>
#include <array>

namespace co2 {

namespace {

constexpr int kDec5Length = 5;
constexpr int kMaxByte = 255;
// The filter is written as the digits typed; the sensor's fields are five
// digits wide, so a longer number cannot be meant.
constexpr int kMaxFilterDigits = 5;

// Addresses the tool reads and writes; the parser's follow-ups stay inside these.
constexpr std::array kReadAddresses {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18};
// Address 12 is only in the read table, and 7 is left out because isKnownCommand checks it before
// this table, allowing only 0 or 1.
constexpr std::array kWriteAddresses {3, 4, 5, 6, 8, 9, 10, 11, 13, 16, 17, 18};
constexpr std::array kMemoryAddresses {kMemoryReadInSequence, kMemoryPairAHigh + 1, kMemoryPairBHigh + 1};

QString twoDigits(int address)
{
    // Pads to two digits, so 5 gives "05" and a read of address 5 becomes "p 05".
    return QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0'));
}

bool allDigits(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// "NN" -> NN, or -1 when the text is not exactly two digits.
int addressOf(QStringView text)
{
    // A text of any other length, or with a non-ASCII digit, gives -1, which no table contains.
    return text.size() == 2 && allDigits(text) ? text.toInt() : -1;
}

// A decimal byte as the tool writes it: no leading zeros, 0..255.
bool isByteText(QStringView text)
{
    // Refuses "007" for its leading zeros and "256" for being past 255, while "0" alone passes.
    if (!allDigits(text) || text.size() > 3 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return false;
    return text.toInt() <= kMaxByte;
}

template <typename Table>
bool contains(const Table &table, int value)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

} // namespace

int ParseDec5(QStringView field)
{
    if (field.size() != kDec5Length)
        return 0;
    int value = 0;
    for (QChar c : field) {
        const char16_t u = c.unicode();
        // A non-digit adds 0 in its place, so five characters always give a value from 0 to 99999.
        value = value * 10 + (u >= u'0' && u <= u'9' ? int(u - u'0') : 0);
    }
    return value;
}

QString modeCommand(bool stream)
{
    return (stream ? QStringLiteral("K 1") : QStringLiteral("K 0")) + QLatin1String(kLineEnd);
}

QString readFilterCommand()
{
    return QStringLiteral("a") + QLatin1String(kLineEnd);
}

QString writeFilterCommand(const QString &value)
{
    return QStringLiteral("A ") + value + QLatin1String(kLineEnd);
}

QString readParamCommand(int address)
{
    return QStringLiteral("p ") + twoDigits(address) + QLatin1String(kLineEnd);
}

QString writeParamCommand(int address, int byte)
{
    return QStringLiteral("P %1 %2").arg(twoDigits(address)).arg(byte) + QLatin1String(kLineEnd);
}

QString readMemoryCommand(int address)
{
    return QStringLiteral("R %1").arg(address) + QLatin1String(kLineEnd);
}

QString calibrateCommand()
{
    return QStringLiteral("G") + QLatin1String(kLineEnd);
}

QString infoCommand(char which)
{
    return QString(QLatin1Char(which)) + QLatin1String(kLineEnd);
}

bool isKnownCommand(QStringView text)
{
    if (!text.endsWith(QLatin1String(kLineEnd)))
        return false;
    // chopped(2) drops the CR LF that endsWith has just confirmed.
    const QStringView body = text.chopped(2);
    if (body == u"K 0" || body == u"K 1" || body == u"a" || body == u"G" || body == u"@" || body == u"*")
        return true;
    if (body.startsWith(u"A "))
        return body.size() - 2 <= kMaxFilterDigits && allDigits(body.sliced(2));
    if (body.startsWith(u"p "))
        return contains(kReadAddresses, addressOf(body.sliced(2)));
    if (body.startsWith(u"R "))
        return contains(kMemoryAddresses, addressOf(body.sliced(2)));
    // The size of at least 6 with a space at index 4 guarantees the "P NN V" shape, with two
    // address characters and at least one value character from index 5 on.
    if (body.startsWith(u"P ") && body.size() >= 6 && body[4] == QLatin1Char(' ')) {
        const int address = addressOf(body.sliced(2, 2));
        const QStringView value = body.sliced(5);
        if (address == kAutoCalStatus)
            return value == u"0" || value == u"1";
        return contains(kWriteAddresses, address) && isByteText(value);
    }
    return false;
}

} // namespace co2
