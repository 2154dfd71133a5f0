/*
 * Formats register sets for comparison: one text line, table columns or CSV rows per RegisterLine,
 * either for two sets or for one set compared with itself. A RegisterSource comes from a file
 * (values and the class each line gives) or from the controller's tables, holding only the
 * registers marked known. shownRegisters chooses the registers every formatter prints and wordOf
 * renders each as its hex word or as dashes, so the text, table and CSV forms list the same
 * registers. identityNote warns when the two sets name different controllers.
 */
#include "files/configcompare.h"

#include "device/registermap.h"
#include "files/configfile.h"
#include "link/codec.h"
#include "link/registers.h"

#include <QCoreApplication>

namespace configcompare {
namespace {

using regdescribe::RegisterLine;
using regdescribe::RegisterValues;

QString text(const char *source)
{
    return QCoreApplication::translate("ConfigCompare", source);
}

constexpr int kRegisterCount = 256;
// The byte of the device-type register that byteOf is asked for.
constexpr int kDeviceTypeByte = 3;

// A register the set does not hold prints as eight dashes, as wide as the eight-digit words a file
// uses.
QString wordOf(const RegisterValues &values, int index)
{
    return values[index] ? codec::HexLong(*values[index]) : QStringLiteral("--------");
}

// "?" stands in for a serial or type the set lacks, so the note still names both sets.
QString whoText(const RegisterValues &values)
{
    const QString serial = values[regmap::kSerialNumber]
        ? regdescribe::valueText(regmap::kSerialNumber, *values[regmap::kSerialNumber])
        : QStringLiteral("?");
    const QString type = values[regmap::kDeviceType]
        ? QString::number(regmap::byteOf(*values[regmap::kDeviceType], kDeviceTypeByte))
        : QStringLiteral("?");
    return text("S/N %1, device type %2").arg(serial, type);
}

// Absent when the set has no device-type register, so two sets both lacking it compare equal.
std::optional<int> deviceType(const RegisterValues &values)
{
    if (!values[regmap::kDeviceType])
        return std::nullopt;
    return regmap::byteOf(*values[regmap::kDeviceType], kDeviceTypeByte);
}

} // namespace

RegisterSource fromFile(const ConfigFile &file)
{
    RegisterSource source;
    // The classes are copied so classOf can show them; a controller source leaves every class 0.
    source.values = file.registers;
    source.classes = file.classes;
    return source;
}

RegisterSource fromController(const RegisterTables &tables, const std::array<bool, 256> &known)
{
    RegisterSource source;
    // Registers not marked known stay empty and print as dashes.
    for (int i = 0; i < kRegisterCount; ++i) {
        if (known[i])
            source.values[i] = tables.RTable[i];
    }
    return source;
}

QString identityNote(const RegisterValues &first, const RegisterValues &second)
{
    // A missing serial or type on only one side counts as a difference.
    if (first[regmap::kSerialNumber] == second[regmap::kSerialNumber] && deviceType(first) == deviceType(second))
        return {};
    return text("The two come from different controllers: first %1; second %2.").arg(whoText(first), whoText(second));
}

char classOf(const RegisterLine &line, const RegisterSource &first, const RegisterSource &second)
{
    const int at = line.field.first;
    // The class is taken at the field's first register only.
    return first.classes[at] ? first.classes[at] : second.classes[at];
}

QList<int> shownRegisters(const RegisterLine &line)
{
    // Example: an unchanged field 74..76 shows 74,75,76; a field where only 75 changed shows 75.
    if (line.differs())
        return line.changed;
    QList<int> all;
    for (int i = line.field.first; i <= line.field.last; ++i)
        all << i;
    return all;
}

QString lineText(const RegisterLine &line, const RegisterSource &first, const RegisterSource &second)
{
    QStringList indexes;
    QStringList firstWords;
    QStringList secondWords;
    // Example line: "5 0000000A 0000000B Name (N)" then the decoded part and change where they
    // apply.
    for (const int i : shownRegisters(line)) {
        indexes << QString::number(i);
        firstWords << wordOf(first.values, i);
        secondWords << wordOf(second.values, i);
    }
    const QChar comma = QLatin1Char(',');
    QString out = indexes.join(comma) + QLatin1Char(' ') + firstWords.join(comma) + QLatin1Char(' ')
        + secondWords.join(comma) + QLatin1Char(' ') + line.name;
    // A class of 0 (a controller source) adds nothing.
    if (const char cls = classOf(line, first, second))
        out += QStringLiteral(" (%1)").arg(QLatin1Char(cls));
    // Registers that are not interpreted already show their value as their word, so no decoded
    // part is added.
    if (regdescribe::isInterpreted(line.field.first))
        out += QStringLiteral(": %1 -> %2").arg(line.firstText, line.secondText);
    if (!line.change.isEmpty())
        out += QStringLiteral("; ") + line.change;
    return out;
}

namespace {

// Registers and words of the shown registers, joined by commas.
struct Shown
{
    // Each field holds its items joined by commas, the same joining lineText uses.
    QString indexes;
    QString first;
    QString second;
};

Shown shownOf(const RegisterLine &line, const RegisterValues &first, const RegisterValues &second)
{
    QStringList indexes;
    QStringList firstWords;
    QStringList secondWords;
    for (const int i : shownRegisters(line)) {
        indexes << QString::number(i);
        firstWords << wordOf(first, i);
        secondWords << wordOf(second, i);
    }
    const QChar comma = QLatin1Char(',');
    return {indexes.join(comma), firstWords.join(comma), secondWords.join(comma)};
}

// Example: a"b,c becomes "a""b,c"; a field with none of the four characters is returned as it is.
QString csvField(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    // A copy is replaced, since field is const.
    return QLatin1Char('"') + QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QStringList tableColumns(const RegisterLine &line, const RegisterSource &first, const RegisterSource &second)
{
    const Shown shown = shownOf(line, first.values, second.values);
    // The decoded column always holds "first -> second", even for registers that are not
    // interpreted.
    QString decoded = line.firstText + QStringLiteral(" -> ") + line.secondText;
    if (!line.change.isEmpty())
        decoded += QStringLiteral("; ") + line.change;
    return {shown.indexes, line.name, shown.first, shown.second, decoded};
}

QStringList valueColumns(const RegisterLine &line, const RegisterSource &source)
{
    // The same values serve both sides; only the first side's words are used.
    const Shown shown = shownOf(line, source.values, source.values);
    return {shown.indexes, line.name, shown.first, line.firstText};
}

QByteArray csvText(const QStringList &headers, const QList<QStringList> &rows)
{
    QByteArray out;
    // Each field is quoted on its own, then the row is joined and encoded as UTF-8.
    const auto addRow = [&out](const QStringList &fields) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        out += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    addRow(headers);
    for (const QStringList &row : rows)
        addRow(row);
    return out;
}

QString valueLineText(const RegisterLine &line, const RegisterSource &source)
{
    QStringList indexes;
    QStringList words;
    for (const int i : shownRegisters(line)) {
        indexes << QString::number(i);
        words << wordOf(source.values, i);
    }
    const QChar comma = QLatin1Char(',');
    QString out = indexes.join(comma) + QLatin1Char(' ') + words.join(comma) + QLatin1Char(' ') + line.name;
    // Only this source's class is used; there is no fallback to another set.
    if (const char cls = source.classes[line.field.first])
        out += QStringLiteral(" (%1)").arg(QLatin1Char(cls));
    // Unlike lineText, registers that are not interpreted get no text after the name.
    if (regdescribe::isInterpreted(line.field.first))
        out += QStringLiteral(": ") + line.firstText;
    return out;
}

} // namespace configcompare
