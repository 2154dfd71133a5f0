/*
 * Checks the controller identity code: the queue of read commands it loads into a link, the five
 * display lines it builds from register tables, and the register helpers those lines rest on. The
 * read test drives a LinkFixture and inspects the link's queue and what its fake port was sent.
 * The display tests fill a RegisterTables by hand, as replies would leave it, and compare the
 * lines from IdentityDisplay or EnglishIdentityLines. The packed-text tests show how characters
 * are laid into and read back out of 32-bit registers. The last test checks the values taken from
 * register 01.
 */
#include "app/stringtable.h"
#include "device/identity.h"
#include "device/registermap.h"
#include "link/devicelink.h"
#include "link/registers.h"
#include "support/casename.h"
#include "support/linkfixture.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

using identity::IdentityLines;
using stringtable::BuiltInText;

// --- the identity read ------------------------------------------------------

using IdentityRead = LinkFixture;

// Fifteen commands are queued, :R01# twice, while QueueCount is 16; the slot after the last
// command stays empty and only the first command has been written to the port.
TEST_F(IdentityRead, LoadsTheFifteenCommandsWithCountSixteenAndSendsTheFirst)
{
    identity::IdentityRead(link);

    const QStringList expected = {":R00#", ":R01#", ":U00#", ":U01#", ":U02#", ":U03#", ":U04#", ":R02#", ":R21#",
        ":R23#", ":R01#", ":R0D#", ":R0E#", ":R0F#", ":R03#"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(link.CmdQueue[i], expected[i]) << "entry " << i;
    EXPECT_TRUE(link.CmdQueue[expected.size()].isEmpty());
    EXPECT_EQ(link.QueuePos, 0);
    EXPECT_EQ(link.QueueCount, 16);
    ASSERT_EQ(fake->written.size(), 1);
    EXPECT_EQ(fake->written[0], QByteArray(":R00#"));
}

// --- the five lines ---------------------------------------------------------

// Register values as the controller's replies leave them.
struct IdentityCase
{
    const char *name;
    int32_t serial; // register 03
    int32_t dateCode; // register 02
    std::array<int32_t, 3> productName; // registers 0D..0F, byte 0 first
    // In hundredths: 123 shows as 1.23, -1 as -0.01 and 32767 as 327.67.
    int16_t version;
    const char *productLine;
    const char *serialLine;
    const char *dateLine;
    const char *versionLine;
};

// Gives failure messages the case name instead of a byte dump of the struct.
void PrintTo(const IdentityCase &c, std::ostream *os)
{
    *os << c.name;
}

class IdentityDisplayTest : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(IdentityDisplayTest, ShowsTheDocumentedLines)
{
    const IdentityCase &c = GetParam();
    RegisterTables tables;
    tables.RTable[0x03] = c.serial;
    tables.RTable[0x02] = c.dateCode;
    tables.RTable[0x0D] = c.productName[0];
    tables.RTable[0x0E] = c.productName[1];
    tables.RTable[0x0F] = c.productName[2];
    tables.FirmwareVersion = c.version;

    const IdentityLines lines = identity::IdentityDisplay(tables, BuiltInText, QLocale::c());

    EXPECT_EQ(lines[1], QString::fromLatin1(c.versionLine));
    EXPECT_EQ(lines[2], QString::fromLatin1(c.productLine));
    EXPECT_EQ(lines[3], QString::fromLatin1(c.serialLine));
    EXPECT_EQ(lines[4], QString::fromLatin1(c.dateLine));
}

// The second case shows that a zero serial register turns both the S/N and the date code into N/A
// even though the date register is set.
INSTANTIATE_TEST_SUITE_P(Cases, IdentityDisplayTest,
    ::testing::Values(
        // 41 00 01 23: letter A, number 291; date bytes 7, 12, 21.
        IdentityCase {"serial number and date code", 0x41000123, 0x00150C07, {0x35564151, 0x00000030, 0}, 123,
            "Product Type: KALVENOR 500", "S/N: A-291", "Date Code: 07/12/21", "Firmware Version: 1.23"},
        IdentityCase {"no serial number hides the date code too", 0, 0x00150C07, {0, 0, 0}, 0,
            "Product Type:  ", "S/N: N/A", "Date Code: N/A", "Firmware Version: 0.00"},
        // "QAB-QAD": both patterns, QAD is tried first.
        IdentityCase {"QAD wins over QAB", 0x4B0004D2, 0x0018030F, {0x2D424151, 0x00444151, 0}, 5,
            "Product Type: KALVENOR 700", "S/N: K-1234", "Date Code: 15/03/24", "Firmware Version: 0.05"},
        IdentityCase {"QAB alone is a 600", 0x4B0004D2, 0x0018030F, {0x36424151, 0x00003030, 0}, -1,
            "Product Type: KALVENOR 600", "S/N: K-1234", "Date Code: 15/03/24", "Firmware Version: -0.01"},
        // "qav50": the patterns are case-sensitive.
        IdentityCase {"lower case matches nothing", 0x4B0004D2, 0x0018030F, {0x35766171, 0x00000030, 0}, 100,
            "Product Type:  ", "S/N: K-1234", "Date Code: 15/03/24", "Firmware Version: 1.00"},
        // "XXXXXXXXXQAD": twelve characters, no 0 byte; QAD sits in the last three.
        IdentityCase {"twelve characters without an end byte", 0x4B0004D2, 0x0018030F,
            {0x58585858, 0x58585858, 0x44415158}, 100, "Product Type: KALVENOR 700", "S/N: K-1234",
            "Date Code: 15/03/24", "Firmware Version: 1.00"},
        // "  QAV5": spaces around the name do not matter.
        IdentityCase {"spaces around the name", 0x41000001, 0x00000000, {0x41512020, 0x00003556, 0}, 32767,
            "Product Type: KALVENOR 500", "S/N: A-1", "Date Code: 00/00/00", "Firmware Version: 327.67"}),
    ByCaseName());

// With no U strings the ID shows as "---"; once set, the four words are joined with hyphens in
// index order, unchanged.
TEST(IdentityDisplay, JoinsTheUniqueIdWordsAsReceived)
{
    RegisterTables tables;
    EXPECT_EQ(identity::IdentityDisplay(tables, BuiltInText, QLocale::c())[0], QStringLiteral("Unique ID: ---"));

    tables.UStrings[0] = QStringLiteral("ABCDEF01");
    tables.UStrings[1] = QStringLiteral("12345678");
    tables.UStrings[2] = QStringLiteral("00000000");
    tables.UStrings[3] = QStringLiteral("9ABCDEF0");
    EXPECT_EQ(identity::IdentityDisplay(tables, BuiltInText, QLocale::c())[0],
        QStringLiteral("Unique ID: ABCDEF01-12345678-00000000-9ABCDEF0"));
}

// Only the locale passed in decides the decimal separator: 123 becomes 1,23 in German.
TEST(IdentityDisplay, WritesTheVersionInTheLocaleNumberFormat)
{
    RegisterTables tables;
    tables.FirmwareVersion = 123;
    EXPECT_EQ(identity::IdentityDisplay(tables, BuiltInText, QLocale(QLocale::German))[1],
        QStringLiteral("Firmware Version: 1,23"));
}

TEST(IdentityDisplay, EnglishLinesIgnoreTheUserLanguage)
{
    // The default locale is reset right after the call and before any assertion, so a failure
    // cannot leave German set for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    RegisterTables tables;
    tables.FirmwareVersion = 5;
    tables.RTable[0x03] = 0x41000123;
    tables.RTable[0x02] = 0x00150C07;
    const IdentityLines lines = identity::EnglishIdentityLines(tables);
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(lines[1], QStringLiteral("Firmware Version: 0.05"));
    EXPECT_EQ(lines[3], QStringLiteral("S/N: A-291"));
    EXPECT_EQ(lines[4], QStringLiteral("Date Code: 07/12/21"));
}

// --- packed text --------------------------------------------------------------

TEST(PackedText, ProductNameABGoesIntoRegister0D)
{
    // Every register starts at -1, so any one the packer touches outside the field shows up.
    std::array<int32_t, 256> registers {};
    registers.fill(-1);
    regmap::packText(registers, regmap::kProductNameFirst, regmap::kProductNameBytes, QStringLiteral("AB"));
    // Sent as :W0D41420000#, :W0E00000000#, :W0F00000000#.
    EXPECT_EQ(registers[0x0D], 0x00004241);
    EXPECT_EQ(registers[0x0E], 0);
    EXPECT_EQ(registers[0x0F], 0);
    EXPECT_EQ(registers[0x10], -1) << "the field must not spill into the next register";
}

TEST(PackedText, AFortyCharacterVendorNameKeepsThirtyOneAndTheEndByte)
{
    std::array<int32_t, 256> registers {};
    const QString name40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
    // The vendor field runs from register 05 to 0C, 32 bytes: 31 characters fit, the last byte
    // stays the end byte, and unpacking gives the text cut to 31.
    regmap::packText(registers, regmap::kVendorNameFirst, regmap::kVendorNameBytes, name40);
    EXPECT_EQ(registers[0x05], 0x44434241); // "ABCD"
    EXPECT_EQ(registers[0x0C], 0x00343332); // "234" and the end byte
    EXPECT_EQ(regmap::unpackText(registers, regmap::kVendorNameFirst, regmap::kVendorNameBytes),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"));
}

TEST(PackedText, ReadingStopsAtTheFirstEndByte)
{
    std::array<int32_t, 256> registers {};
    registers[0x0D] = 0x00414151; // "QAA", end byte, then characters that no longer count
    registers[0x0E] = 0x58585858;
    // Bytes after the first zero byte are ignored, even in later registers.
    EXPECT_EQ(
        regmap::unpackText(registers, regmap::kProductNameFirst, regmap::kProductNameBytes), QStringLiteral("QAA"));
}

TEST(IdentityDisplay, ProductNameLosesSurroundingSpacesOnly)
{
    RegisterTables tables;
    tables.RTable[0x0D] = 0x41512020; // "  QA"
    tables.RTable[0x0E] = 0x20093556; // "V5", a tab, a space
    // Only spaces are trimmed; the tab before the trailing space stays part of the name.
    EXPECT_EQ(identity::ProductName(tables), QStringLiteral("QAV5\t"));
}

// --- register 01 fields -------------------------------------------------------

TEST(RegisterMap, ApplicationIdIsTheTopFourBitsOfRegister01)
{
    // 0x10000006 gives 1 and 0xF8000000 gives 15: the id is the register's top four bits.
    EXPECT_EQ(regmap::appId(0x10000006), 1);
    EXPECT_EQ(regmap::appId(int32_t(0xF8000000)), 15) << "15 has no product but is still an id";
    EXPECT_TRUE(regmap::hasFeature(0x10000006, regmap::Bacnet));
    EXPECT_FALSE(regmap::hasFeature(0x10000006, regmap::Co2));
    EXPECT_TRUE(regmap::hasFeature(int32_t(0xF8000000), regmap::IntNtc));
    // Ids with no product have a caption of the number and colon only.
    EXPECT_EQ(regmap::appIdCaption(3), QStringLiteral("3: QAB653/QAV51"));
    EXPECT_EQ(regmap::appIdCaption(4), QStringLiteral("4:"));
    EXPECT_EQ(regmap::appIdCaption(15), QStringLiteral("15:"));
    EXPECT_EQ(regmap::featureCaption(5), QStringLiteral("Humdity"));
}
