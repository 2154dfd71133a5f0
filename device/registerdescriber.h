#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The R registers by name: a short name for every index and a text for a
// value, decoded as the pages show it (text fields as text, register 01 by
// its application and feature captions, floats with seven significant
// digits, the field bus as its settings), and a comparison of two register
// sets built on both. One implementation for the command line's diff and
// dry run, the window's compare and load preview, and the restore preview.
//
// Names and the words around values are translated with the tool's texts
// (German while German is chosen); the captions the pages show stay as the
// controller's documentation spells them. Numbers use a point as decimal
// separator whatever the language, so a comparison reads the same in a log,
// a CSV file and on screen.
namespace regdescribe {

// The R set as a file or a read gives it: a register without a value is
// one the file does not hold or the controller did not report.
using RegisterValues = std::array<std::optional<int32_t>, 256>;

// Every register of a table (RTable as read), each with its value.
RegisterValues valuesOf(const std::array<int32_t, 256> &table);

// The registers one name covers: a text field spans several (vendor name
// 05..0C, product name 0D..0F); every other register stands alone.
struct Field
{
    int first = 0;
    int last = 0;
};
Field fieldOf(int index);

// "Vendor name", "AO1_gain", "Field bus", ...; "not interpreted" for the
// registers no page reads. Empty outside 0..255.
QString registerName(int index);

// False for the registers no page reads: their text is their hex word.
bool isInterpreted(int index);

// The decoded text of one register's value. A register of a text field
// gives its own characters; fieldText joins the whole field.
QString valueText(int index, int32_t value);

// The decoded text of the field holding `index` in `values`: the joined
// text for a text field, valueText otherwise, "no value" when the set holds
// none of its registers (a missing register of a text field counts as 0).
QString fieldText(const RegisterValues &values, int index);

// The field's registers as eight hex digits each in wire order (as files
// hold them), separated by spaces; "--------" for a missing one.
QString wordsText(const RegisterValues &values, int index);

// One register, or one text field, of a comparison.
struct RegisterLine
{
    Field field;
    QString name;
    QList<int> changed; // the registers of the field whose values differ
    QString firstWords; // wordsText of the first set
    QString secondWords;
    QString firstText; // fieldText of the first set
    QString secondText;
    // Register 01: "added: PIR; removed: WIFI" (features only; the
    // application shows in the texts). Empty for the others.
    QString change;

    bool differs() const { return !changed.isEmpty(); }
};

enum class Scope {
    Differences, // only the lines that differ
    All, // every register either set holds
};

// The two sets register by register in index order, a text field as one
// line. A register neither set holds is left out.
QList<RegisterLine> compare(
    const RegisterValues &first, const RegisterValues &second, Scope scope = Scope::Differences);

// The feature flags set in `after` but not in `before` ("added") and the
// other way round ("removed"), by caption; empty when both hold the same.
QString featureChange(int32_t before, int32_t after);

} // namespace regdescribe
