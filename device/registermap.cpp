/*
 * Holds the caption tables for the register 01 features, application ids, input channels and reset
 * causes, and the comms frame's baud, parity and stop bit choices. It also packs and unpacks the
 * text fields, which hold Latin-1 characters four per register through byteOf and withByte.
 * Caption lookups out of range return an empty string instead of reading past a table.
 */
#include "device/registermap.h"

namespace regmap {
namespace {

const std::array<const char *, kFeatureCount> kFeatureCaptions = {
    "0",
    "MODBUS",
    "BACNET",
    "CO2",
    "Buzzer",
    "Humdity",
    "R-180",
    "Triac",
    "PIR",
    "WIFI",
    "RTC",
    "USA",
    "CE",
    "13",
    "AO1",
    "AO2",
    "AO3",
    "AO4",
    "DO1",
    "DO2",
    "DI1",
    "DI2",
    "RI1",
    "RI2",
    "AI",
    "TVOC",
    "26",
    "INT NTC",
};

const std::array<const char *, 4> kKnownApplications = {
    "0: None(TestMode)",
    "1: QAV50/QAD/QAB600",
    "2: QAV60/QAB652",
    "3: QAB653/QAV51",
};

const std::array<const char *, kSelectableChannels> kChannelCaptions = {
    "NTC Temp Sensor",
    "Res1/Lux",
    "Res2/Pot",
    "NTC Compensation",
    "A0 Calib",
    "A1 Calib",
    "A2 Calib",
    "A3 Calib",
    "X",
    "Y",
    "Pressure",
};

const std::array<const char *, 5> kResetCauses = {
    "Power-up",
    "Return from Backup mode",
    "Watchdog fault",
    "Software Reset",
    "User Reset (NRST taken low)",
};

} // namespace

QString featureCaption(int bit)
{
    return bit >= 0 && bit < kFeatureCount ? QString::fromLatin1(kFeatureCaptions[bit]) : QString();
}

QString appIdCaption(int id)
{
    if (id >= 0 && id < int(kKnownApplications.size()))
        return QString::fromLatin1(kKnownApplications[id]);
    // Ids past the four named applications but below kAppIdCount show only as their number and a
    // colon, such as "7:". Negative ids and ids from kAppIdCount up give an empty string.
    if (id >= 0 && id < kAppIdCount)
        return QString::number(id) + QLatin1Char(':');
    return {};
}

const std::array<QString, 5> &baudCaptions()
{
    // The local static array is built once, on the first call, and every call returns a reference
    // to that same array.
    static const std::array<QString, 5> captions = {
        QStringLiteral("9600"),
        QStringLiteral("19200"),
        QStringLiteral("38400"),
        QStringLiteral("57600"),
        QStringLiteral("76800"),
    };
    return captions;
}

const std::array<QString, 3> &parityCaptions()
{
    static const std::array<QString, 3> captions
        = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")};
    return captions;
}

const std::array<QString, 2> &stopBitsCaptions()
{
    static const std::array<QString, 2> captions = {QStringLiteral("1 Stop Bit"), QStringLiteral("2 Stop Bits")};
    return captions;
}

QString unpackText(std::span<const int32_t> registers, int first, int bytes)
{
    QString text;
    for (int k = 0; k < bytes; ++k) {
        // Byte k lies in register first + k / 4 at byte position k % 4, so 12 bytes cover three
        // registers. The indexes are not bounds-checked, so the span must reach register first +
        // (bytes - 1) / 4.
        const uint8_t c = byteOf(registers[first + k / 4], k % 4);
        if (c == 0)
            break;
        text += QChar::fromLatin1(char(c));
    }
    return text;
}

void packText(std::span<int32_t> registers, int first, int bytes, const QString &text)
{
    const QByteArray chars = text.toLatin1();
    for (int k = 0; k < bytes; ++k) {
        // The field's last byte is always written as 0, so at most bytes - 1 characters are kept.
        // Bytes past the end of the text are zeroed, which clears any longer earlier text.
        const bool keep = k < bytes - 1 && k < chars.size();
        int32_t &reg = registers[first + k / 4];
        // withByte changes only the one byte; the other three bytes of the register are kept.
        reg = withByte(reg, k % 4, keep ? uint8_t(chars[k]) : 0);
    }
}

QString channelCaption(int channel)
{
    return channel >= 0 && channel < kSelectableChannels ? QString::fromLatin1(kChannelCaptions[channel]) : QString();
}

QString resetCauseCaption(int cause)
{
    return cause >= 0 && cause < int(kResetCauses.size()) ? QString::fromLatin1(kResetCauses[cause]) : QString();
}

} // namespace regmap
