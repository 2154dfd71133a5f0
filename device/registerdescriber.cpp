/*
 * Turns register indexes and values into the names and texts that comparisons and previews show,
 * and builds a comparison of two register sets from them. fieldOf groups the vendor name and
 * product name registers into one field each. registerName, fieldText and wordsText all work per
 * field, so a text field reads as one name and one string. compare walks both sets field by field
 * and fills a RegisterLine from those three functions, plus featureChange for register 01.
 */
#include "device/registerdescriber.h"

#include "device/calibration.h"
#include "device/diagformat.h"
#include "device/registermap.h"
#include "link/codec.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace regdescribe {
namespace {

using namespace regmap;

// Looks up the captions marked with QT_TRANSLATE_NOOP in the same "RegisterNames" context, so the
// tables below hold source texts and are translated only when shown.
QString tr(const char *source)
{
    return QCoreApplication::translate("RegisterNames", source);
}

constexpr int kRegisterCount = 256;
constexpr int kDeviceTypeByte = 3;
constexpr const char *kNoWord = "--------";

// Each entry spans a name's registers: a field of 32 bytes covers 32 / 4 = 8 registers, first
// through first + 7.
constexpr Field kTextFields[] = {
    {kVendorNameFirst, kVendorNameFirst + kVendorNameBytes / 4 - 1},
    {kProductNameFirst, kProductNameFirst + kProductNameBytes / 4 - 1},
};

// The trims 1A..1E as the calibration page places them: value C of the
// temperature row first, then humidity, CO2, and values B and A.
constexpr const char *kTrimNames[] = {
    QT_TRANSLATE_NOOP("RegisterNames", "Temperature trim C"),
    QT_TRANSLATE_NOOP("RegisterNames", "Humidity trim"),
    QT_TRANSLATE_NOOP("RegisterNames", "CO2 trim"),
    QT_TRANSLATE_NOOP("RegisterNames", "Temperature trim B"),
    QT_TRANSLATE_NOOP("RegisterNames", "Temperature trim A"),
};

// The filter bytes of 1F (0..3) and 20 (0..2), by the sensor they smooth.
constexpr const char *kFilterSensors[] = {
    QT_TRANSLATE_NOOP("RegisterNames", "CO2"),
    QT_TRANSLATE_NOOP("RegisterNames", "Temperature"),
    QT_TRANSLATE_NOOP("RegisterNames", "Humidity"),
    QT_TRANSLATE_NOOP("RegisterNames", "Lux"),
};
constexpr const char *kMoreFilterSensors[] = {
    QT_TRANSLATE_NOOP("RegisterNames", "Outside"),
    QT_TRANSLATE_NOOP("RegisterNames", "Floor"),
    QT_TRANSLATE_NOOP("RegisterNames", "Network"),
};

QString floatText(int32_t value)
{
    return diagformat::singleText(value, QLocale::c());
}

QString filterText(int32_t value, const char *const *sensors, int count)
{
    const QStringList captions = calibration::filterCaptions();
    QStringList parts;
    for (int n = 0; n < count; ++n) {
        const int seconds = byteOf(value, n);
        // Each byte of the value is a filter time in seconds. It is mapped to a list index and
        // back, and only an exact round trip uses the page's caption.
        const int index = calibration::FilterSecondsToIndex(int16_t(seconds));
        // A byte outside the list shows as its seconds: the page would show
        // "None" and hide what the controller holds.
        const QString caption = calibration::FilterIndexToSeconds(int16_t(index)) == seconds
            ? captions[index]
            : QString::number(seconds) + QLatin1Char('s');
        // The sensor name is translated; the caption is not.
        parts << tr(sensors[n]) + QLatin1Char(' ') + caption;
    }
    return parts.join(QStringLiteral(", "));
}

template <std::size_t N>
QString listed(const std::array<QString, N> &captions, int index)
{
    // An index past the caption list shows as "?" and its number: a baud byte of 5 gives "?5",
    // since baudCaptions has five entries.
    return index < int(N) ? captions[index] : QLatin1Char('?') + QString::number(index);
}

QString fieldBusText(int32_t value)
{
    return tr("address %1").arg(byteOf(value, kBusAddressByte)) + QStringLiteral(", ")
        + listed(baudCaptions(), byteOf(value, kBaudByte)) + QStringLiteral(", ")
        + listed(parityCaptions(), byteOf(value, kParityByte)) + QStringLiteral(", ")
        + listed(stopBitsCaptions(), byteOf(value, kStopBitsByte));
}

QString productConfigText(int32_t value)
{
    QStringList features;
    for (int bit = 0; bit < kFeatureCount; ++bit) {
        if (hasFeature(value, Feature(bit)))
            features << featureCaption(bit);
    }
    return appIdCaption(appId(value)) + QStringLiteral("; ")
        + (features.isEmpty() ? tr("no features") : features.join(QStringLiteral(", ")));
}

QString serialNumberText(int32_t value)
{
    // Register value 0 reads as "N/A". Any other value shows byte 3 as one Latin-1 character, a
    // dash, then the low 24 bits in decimal.
    if (value == 0)
        return QStringLiteral("N/A");
    return QChar::fromLatin1(char(byteOf(value, 3))) + QLatin1Char('-') + QString::number(uint32_t(value) & 0xFFFFFFu);
}

QString dateCodeText(int32_t value)
{
    // Each of bytes 0, 1 and 2 is padded to two digits: bytes 5, 12 and 24 give "05/12/24".
    const auto two = [](int byte) { return QStringLiteral("%1").arg(byte, 2, 10, QLatin1Char('0')); };
    return two(byteOf(value, 0)) + QLatin1Char('/') + two(byteOf(value, 1)) + QLatin1Char('/') + two(byteOf(value, 2));
}

QString touchLimitsText(int32_t value, const char *minCaption, const char *maxCaption)
{
    // The low half is the minimum and the high half the maximum, both signed 16-bit: 0x0FA00064
    // gives "ADC Min_X 100, ADC Max_X 4000". These captions are not translated.
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QLatin1String(minCaption))
        .arg(int16_t(value & 0xFFFF))
        .arg(QLatin1String(maxCaption))
        .arg(int16_t(uint32_t(value) >> 16));
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isTextField(const Field &field)
{
    // A field with one register has first equal to last; only the two name fields span more.
    return field.last != field.first;
}

} // namespace

RegisterValues valuesOf(const std::array<int32_t, 256> &table)
{
    RegisterValues values;
    for (int i = 0; i < kRegisterCount; ++i)
        values[i] = table[i];
    return values;
}

Field fieldOf(int index)
{
    for (const Field &text : kTextFields) {
        if (index >= text.first && index <= text.last)
            return text;
    }
    return {index, index};
}

QString registerName(int index)
{
    if (index < 0 || index >= kRegisterCount)
        return {};
    if (index >= aoIntercept(1) && index <= aoGain(4)) {
        // Outputs take two registers each, intercept first. Index aoIntercept(1) + 3 gives n = 2,
        // and it is named AO2_gain unless it equals aoIntercept(2).
        const int n = (index - aoIntercept(1)) / 2 + 1;
        return index == aoIntercept(n) ? QStringLiteral("AO%1_interceptY").arg(n) : QStringLiteral("AO%1_gain").arg(n);
    }
    if (index >= kSensorTrimFirst && index <= kSensorTrimLast)
        return tr(kTrimNames[index - kSensorTrimFirst]);
    // Switching on the field's first register gives every register of a name field that field's
    // name.
    switch (fieldOf(index).first) {
    case kDeviceType:
        return tr("Device type");
    case kProductConfig:
        return tr("Product configuration");
    case kDateCode:
        return tr("Date code");
    case kSerialNumber:
        return tr("Serial number");
    case kVendorId:
        return tr("Vendor id");
    case kVendorNameFirst:
        return tr("Vendor name");
    case kProductNameFirst:
        return tr("Product name");
    case kTouchLimitsX:
        return tr("Touch limits X");
    case kTouchLimitsY:
        return tr("Touch limits Y");
    case kFilters:
        return tr("Filters");
    case kMoreFilters:
        return tr("More filters");
    case kFieldBus:
        return tr("Field bus");
    case kFieldBusDeviceId:
        return tr("Device id");
    default:
        return tr("not interpreted");
    }
}

bool isInterpreted(int index)
{
    // True for 0 up to kFieldBusDeviceId, except the register just before it.
    return index >= 0 && index <= kFieldBusDeviceId && index != kFieldBusDeviceId - 1;
}

QString valueText(int index, int32_t value)
{
    // The analog output and trim ranges are checked before the text fields and the switch, so
    // those registers always read as floats.
    if (index >= aoIntercept(1) && index <= aoGain(4))
        return floatText(value);
    if (index >= kSensorTrimFirst && index <= kSensorTrimLast)
        return floatText(value);
    const Field field = fieldOf(index);
    if (isTextField(field)) {
        // A lone register of a text field shows only its own four bytes, stopping at the first 0
        // byte.
        const std::array<int32_t, 1> one = {value};
        return quoted(unpackText(one, 0, 4));
    }
    switch (index) {
    case kDeviceType:
        return tr("type %1").arg(byteOf(value, kDeviceTypeByte));
    case kProductConfig:
        return productConfigText(value);
    case kDateCode:
        return dateCodeText(value);
    case kSerialNumber:
        return serialNumberText(value);
    case kVendorId:
        // Matches ShowProductConfig: the low 16 bits as a signed number.
        return QString::number(int16_t(value & 0xFFFF));
    case kTouchLimitsX:
        return touchLimitsText(value, "ADC Min_X", "ADC Max_X");
    case kTouchLimitsY:
        return touchLimitsText(value, "ADC Min_Y", "ADC Max_Y");
    case kFilters:
        return filterText(value, kFilterSensors, 4);
    case kMoreFilters:
        return filterText(value, kMoreFilterSensors, 3);
    case kFieldBus:
        return fieldBusText(value);
    case kFieldBusDeviceId:
        // The comms frame shows string 5028 for 0; its text is the same in
        // both languages.
        return value == 0 ? QStringLiteral("0 = Auto") : QString::number(value);
    default:
        // Registers with no decoding show as their hex word.
        return codec::HexLong(value);
    }
}

QString fieldText(const RegisterValues &values, int index)
{
    const Field field = fieldOf(index);
    bool any = false;
    for (int i = field.first; i <= field.last; ++i)
        any = any || values[i].has_value();
    if (!any)
        return tr("no value");
    if (!isTextField(field))
        return valueText(index, *values[index]);
    // The field's registers are copied to their own indexes in a full table, as unpackText
    // expects. A missing register counts as 0 and ends the text there, so a missing first register
    // gives an empty quoted text.
    std::array<int32_t, kRegisterCount> table {};
    for (int i = field.first; i <= field.last; ++i)
        table[i] = values[i].value_or(0);
    return quoted(unpackText(table, field.first, (field.last - field.first + 1) * 4));
}

QString wordsText(const RegisterValues &values, int index)
{
    const Field field = fieldOf(index);
    QStringList words;
    for (int i = field.first; i <= field.last; ++i)
        words << (values[i] ? codec::HexLong(*values[i]) : QLatin1String(kNoWord));
    return words.join(QLatin1Char(' '));
}

QString featureChange(int32_t before, int32_t after)
{
    QStringList added;
    QStringList removed;
    for (int bit = 0; bit < kFeatureCount; ++bit) {
        const bool was = hasFeature(before, Feature(bit));
        const bool is = hasFeature(after, Feature(bit));
        if (is && !was)
            added << featureCaption(bit);
        else if (was && !is)
            removed << featureCaption(bit);
    }
    QStringList parts;
    if (!added.isEmpty())
        parts << tr("added: %1").arg(added.join(QStringLiteral(", ")));
    if (!removed.isEmpty())
        parts << tr("removed: %1").arg(removed.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

QList<RegisterLine> compare(const RegisterValues &first, const RegisterValues &second, Scope scope)
{
    QList<RegisterLine> lines;
    for (int index = 0; index < kRegisterCount;) {
        RegisterLine line;
        line.field = fieldOf(index);
        // The loop advances past the whole field, so each name field yields one line and is never
        // revisited from its later registers.
        index = line.field.last + 1;
        bool held = false;
        for (int i = line.field.first; i <= line.field.last; ++i) {
            // A register held in only one set also counts as changed, since an empty optional
            // differs from any value.
            held = held || first[i] || second[i];
            if (first[i] != second[i])
                line.changed << i;
        }
        if (!held || (scope == Scope::Differences && !line.differs()))
            continue;
        const int at = line.field.first;
        line.name = registerName(at);
        line.firstWords = wordsText(first, at);
        line.secondWords = wordsText(second, at);
        line.firstText = fieldText(first, at);
        line.secondText = fieldText(second, at);
        // Feature changes are listed only when both sets hold register 01.
        if (at == kProductConfig && first[at] && second[at])
            line.change = featureChange(*first[at], *second[at]);
        lines << line;
    }
    return lines;
}

} // namespace regdescribe
