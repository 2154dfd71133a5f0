/*
 * Checks the regdescribe functions that turn controller register values into text: valueText for a
 * single register, registerName and fieldOf for names and the register ranges that make up one
 * field, compare for two register sets, and featureChange for feature bits. valueText is driven
 * from a table of cases, each tracing a raw 32-bit value to the exact string expected. The compare
 * tests start from a fixed identity set and change single registers, so each test shows one rule:
 * how a multi-register text field is grouped, which lines are listed, and how a register missing
 * from one set is shown. The last test installs a translator and shows that names and phrases
 * follow it on every call.
 */
#include "app/addedtexts.h"
#include "device/registerdescriber.h"
#include "support/casename.h"
#include "support/qtprint.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using regdescribe::compare;
using regdescribe::RegisterLine;
using regdescribe::RegisterValues;
using regdescribe::Scope;

namespace {

// --- one register's value -----------------------------------------------------

struct ValueCase
{
    // Used only to label the case in gtest output and in the generated test name.
    const char *name;
    int index;
    uint32_t value; // as RTable holds it (byte 0 least significant)
    const char *text;
};

// gtest finds this overload through argument-dependent lookup, so a failure prints the case name
// rather than the struct's raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValueText : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(ValueText, DecodesAsThePagesShowIt)
{
    const ValueCase &c = GetParam();
    // Register sets store signed 32-bit words, so the table's unsigned literal is cast to int32_t
    // here, as commissioned() also does.
    EXPECT_EQ(regdescribe::valueText(c.index, int32_t(c.value)), QString::fromUtf8(c.text));
}

// Worked example: the date code 0x00150C07 has byte 0 = 0x07, byte 1 = 0x0C (12) and byte 2 = 0x15
// (21), and the output is "07/12/21". The touch limits 0x0FA0FFFB split into a low half 0xFFFB,
// read as a signed 16-bit value (-5), and a high half 0x0FA0 (4000). Unlisted registers are
// printed byte 0 first, so 0x12345678 becomes "78563412".
INSTANTIATE_TEST_SUITE_P(Cases, ValueText,
    ::testing::Values(ValueCase {"device type byte", 0x00, 0x02ABCDEF, "type 2"},
        // Bits 1, 3, 5 and application 1.
        ValueCase {"application and features", 0x01, 0x1000002A, "1: QAV50/QAD/QAB600; MODBUS, CO2, Humdity"},
        ValueCase {"application without a product, no features", 0x01, 0xF0000000, "15:; no features"},
        ValueCase {"feature bits 0 and 27", 0x01, 0x08000001, "0: None(TestMode); 0, INT NTC"},
        ValueCase {"date code bytes 0, 1, 2", 0x02, 0x00150C07, "07/12/21"},
        ValueCase {"serial number letter and number", 0x03, 0x41000123, "A-291"},
        ValueCase {"no serial number", 0x03, 0x00000000, "N/A"},
        ValueCase {"vendor id in bits 0..15", 0x04, 0x00000FA0, "4000"},
        ValueCase {"vendor id ignores bits 16..31", 0x04, 0x7FFF0001, "1"},
        ValueCase {"one register of the vendor name", 0x06, 0x4B52414D, "\"MARK\""},
        ValueCase {"a name register ending early", 0x0F, 0x00003556, "\"V5\""},
        ValueCase {"intercept 1.5", 0x10, 0x3FC00000, "1.5"},
        ValueCase {"gain a third, seven digits", 0x17, 0x3EAAAAAB, "0.3333333"},
        ValueCase {"negative trim", 0x1A, 0xBE800000, "-0.25"},
        ValueCase {"large trim in exponent form", 0x1E, 0x501502F9, "1e+10"},
        ValueCase {"touch limits X, signed halves", 0x18, 0x0FA0FFFB, "ADC Min_X -5, ADC Max_X 4000"},
        ValueCase {"touch limits Y", 0x19, 0x0F000064, "ADC Min_Y 100, ADC Max_Y 3840"},
        ValueCase {"filters by byte", 0x1F, 0x3C00140A, "CO2 10s, Temperature 20s, Humidity None, Lux 60s"},
        // 45 s is not in the list: the seconds, not "None".
        ValueCase {
            "filter byte outside the list", 0x1F, 0x0000002D, "CO2 45s, Temperature None, Humidity None, Lux None"},
        ValueCase {"more filters ignore byte 3", 0x20, 0xFF1E0A00, "Outside None, Floor 10s, Network 30s"},
        ValueCase {"field bus", 0x21, 0x00010105, "address 5, 19200, Odd, 1 Stop Bit"},
        ValueCase {"field bus highest entries", 0x21, 0x010204F7, "address 247, 76800, Even, 2 Stop Bits"},
        ValueCase {"field bus index outside the lists", 0x21, 0x02030907, "address 7, ?9, ?3, ?2"},
        ValueCase {"device id 0", 0x23, 0x00000000, "0 = Auto"}, ValueCase {"device id", 0x23, 0x003FFFFF, "4194303"},
        // Wire order, as the file holds it.
        ValueCase {"register 22 not interpreted", 0x22, 0x12345678, "78563412"},
        ValueCase {"register FF not interpreted", 0xFF, 0x000000AB, "AB000000"}),
    ByCaseName());

// --- names ----------------------------------------------------------------------

TEST(RegisterName, NamesEveryRegisterAndTheFieldsItBelongsTo)
{
    // Each register in a multi-register field returns the field's name, so both 0x05 and 0x0C give
    // the same text. 0x100 lies outside the 0x00..0xFF range and gives an empty name, unlike 0x22
    // and 0xFF.
    const std::pair<int, const char *> names[] = {
        {0x00, "Device type"},
        {0x01, "Product configuration"},
        {0x05, "Vendor name"},
        {0x0C, "Vendor name"},
        {0x0D, "Product name"},
        {0x0F, "Product name"},
        {0x10, "AO1_interceptY"},
        {0x13, "AO2_gain"},
        {0x16, "AO4_interceptY"},
        {0x17, "AO4_gain"},
        {0x1A, "Temperature trim C"},
        {0x1C, "CO2 trim"},
        {0x1E, "Temperature trim A"},
        {0x20, "More filters"},
        {0x21, "Field bus"},
        {0x22, "not interpreted"},
        {0x23, "Device id"},
        {0xFF, "not interpreted"},
        {0x100, ""},
    };
    // Streaming the index into the failure message identifies the row that failed.
    for (const auto &[index, name] : names)
        EXPECT_EQ(regdescribe::registerName(index), QString::fromLatin1(name)) << index;

    // fieldOf gives the first and last register of the field that holds the given index. A
    // register in the middle of the vendor name, such as 0x09, reports the whole 0x05..0x0C range.
    EXPECT_EQ(regdescribe::fieldOf(0x09).first, 0x05);
    EXPECT_EQ(regdescribe::fieldOf(0x09).last, 0x0C);
    EXPECT_EQ(regdescribe::fieldOf(0x0D).last, 0x0F);
    // A register that stands on its own is a field of one register, so first equals last.
    EXPECT_EQ(regdescribe::fieldOf(0x10).first, regdescribe::fieldOf(0x10).last);
}

// --- two sets -------------------------------------------------------------------

// The identity part of a saved controller: 00..0F, vendor "BRENMARK",
// product "QAV50".
RegisterValues commissioned()
{
    // Only registers 0x00..0x0F are assigned. All other indexes stay unset, and compare treats
    // them as registers this set does not hold.
    RegisterValues set;
    const uint32_t values[] = {0x01000000, 0x1000000A, 0x00150C07, 0x41000123, 0x00000FA0, 0x4E455242, 0x4B52414D, 0, 0,
        0, 0, 0, 0, 0x35564151, 0x00000030, 0};
    for (int i = 0; i < int(std::size(values)); ++i)
        set[i] = int32_t(values[i]);
    return set;
}

// By default compare lists only fields that differ, so two equal sets produce an empty list.
// Scope::All lists every field that either set holds.
TEST(Compare, EqualSetsHaveNoDifferencesAndAllListsEachFieldOnce)
{
    EXPECT_TRUE(compare(commissioned(), commissioned()).isEmpty());

    // The count is 5 + 1 + 1: registers 0x00..0x04 on their own lines, the eight vendor-name
    // registers as one line, and the three product-name registers as one line.
    const QList<RegisterLine> all = compare(commissioned(), commissioned(), Scope::All);
    // 00..04 singly, the vendor name 05..0C and the product name 0D..0F.
    ASSERT_EQ(all.size(), 7);
    for (const RegisterLine &line : all)
        EXPECT_FALSE(line.differs()) << line.name.toStdString();
    EXPECT_EQ(all[5].name, QStringLiteral("Vendor name"));
    EXPECT_EQ(all[5].firstText, QStringLiteral("\"BRENMARK\""));
    // The words are printed in wire order. For example, the stored 0x35564151 appears as
    // "51415635", and the 0x00000030 stored at 0x0E appears as "30000000".
    EXPECT_EQ(all[6].firstWords, QStringLiteral("51415635 30000000 00000000"));
}

TEST(Compare, ATextFieldChangedInSeveralRegistersIsOneLine)
{
    RegisterValues renamed = commissioned();
    renamed[0x05] = 0x4E415242; // "BRAN"
    renamed[0x06] = 0x52414D44; // "DMAR"
    renamed[0x07] = 0x0000004B; // "K"

    // Three registers change inside one field, and compare merges them into a single line instead
    // of three.
    const QList<RegisterLine> lines = compare(commissioned(), renamed);
    ASSERT_EQ(lines.size(), 1);
    const RegisterLine &line = lines[0];
    EXPECT_EQ(line.field.first, 0x05);
    EXPECT_EQ(line.field.last, 0x0C);
    // changed lists only the registers inside the field whose values differ. Registers 0x08..0x0C
    // are zero in both sets, so they are not included.
    EXPECT_EQ(line.changed, QList<int>({0x05, 0x06, 0x07}));
    EXPECT_EQ(line.name, QStringLiteral("Vendor name"));
    EXPECT_EQ(line.firstText, QStringLiteral("\"BRENMARK\""));
    EXPECT_EQ(line.secondText, QStringLiteral("\"BRANDMARK\""));
    EXPECT_EQ(
        line.secondWords, QStringLiteral("4252414E 444D4152 4B000000 00000000 00000000 00000000 00000000 00000000"));
}

TEST(Compare, NamesTheFeaturesAddedAndRemoved)
{
    RegisterValues before = commissioned();
    RegisterValues after = commissioned();
    before[0x01] = 0x10000202; // MODBUS, WIFI
    after[0x01] = 0x2000010A; // MODBUS, CO2, PIR; application 2

    // Only register 0x01 differs, so the change text lists feature names that appear in only one
    // of the two values, and the application number is left out.
    const QList<RegisterLine> lines = compare(before, after);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].field.first, 0x01);
    EXPECT_EQ(lines[0].change, QStringLiteral("added: CO2, PIR; removed: WIFI"));
    EXPECT_EQ(lines[0].firstText, QStringLiteral("1: QAV50/QAD/QAB600; MODBUS, WIFI"));
    EXPECT_EQ(lines[0].secondText, QStringLiteral("2: QAV60/QAB652; MODBUS, CO2, PIR"));

    // Only the application changed: the features are the same.
    EXPECT_TRUE(regdescribe::featureChange(0x10000202, 0x30000202).isEmpty());
}

// Register 0x30 exists only in the controller set. Register 0x0E exists only in the file set,
// because assigning nullopt removes it from the controller set.
TEST(Compare, ARegisterOnlyOneSetHoldsDiffersAndShowsNoValue)
{
    RegisterValues file = commissioned();
    RegisterValues controller = commissioned();
    controller[0x30] = 0x12345678;
    controller[0x0E] = std::nullopt;

    // Lines come in register order: the product-name field starting at 0x0D, then 0x30.
    const QList<RegisterLine> lines = compare(file, controller);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].field.first, 0x0D);
    EXPECT_EQ(lines[0].changed, QList<int>({0x0E}));
    // A register missing from a set appears as dashes in the word list. The decoded name then
    // stops at the gap and holds only the text from 0x0D.
    EXPECT_EQ(lines[0].secondWords, QStringLiteral("51415635 -------- 00000000"));
    EXPECT_EQ(lines[0].secondText, QStringLiteral("\"QAV5\""));
    EXPECT_EQ(lines[1].field.first, 0x30);
    EXPECT_EQ(lines[1].firstWords, QStringLiteral("--------"));
    EXPECT_EQ(lines[1].firstText, QStringLiteral("no value"));
    EXPECT_EQ(lines[1].secondText, QStringLiteral("78563412"));
    // No change text is produced when one side has no value at all.
    EXPECT_TRUE(lines[1].change.isEmpty());
}

// The translator is installed for the whole application. All four texts are captured before it is
// removed, and then registerName is called again to show that it translates on each call rather
// than caching.
TEST(Compare, FollowsTheChosenLanguage)
{
    AddedTextsTranslator german;
    QCoreApplication::installTranslator(&german);
    const QString name = regdescribe::registerName(0x21);
    const QString bus = regdescribe::valueText(0x21, 0x00010105);
    const QString change = regdescribe::featureChange(0x00000200, 0x00000008);
    const QString filters = regdescribe::valueText(0x20, 0x00000A00);
    QCoreApplication::removeTranslator(&german);

    EXPECT_EQ(name, QStringLiteral("Feldbus"));
    // Only the label is translated. The baud rate, parity and stop-bit words keep their
    // untranslated form.
    EXPECT_EQ(bus, QStringLiteral("Adresse 5, 19200, Odd, 1 Stop Bit"));
    EXPECT_EQ(change, QStringLiteral("hinzugefügt: CO2; entfernt: WIFI"));
    EXPECT_EQ(filters, QString::fromUtf8("Außen None, Boden 10s, Netzwerk None"));
    EXPECT_EQ(regdescribe::registerName(0x21), QStringLiteral("Field bus"));
}

} // namespace
