/*
 * Checks the mapping between the product configuration form fields and controller registers.
 * ProductConfigCommands turns ProductConfigFields into ":W" writes in a fixed order: register 01,
 * then 04 through 0F, followed by ":SP#", ":SD#" and ":SR#". ShowProductConfig fills the fields
 * back from a RegisterTables record. Each register value appears in its command as four bytes,
 * lowest first, so 0x10000006 is sent as 06000010. The vendor name occupies registers 05 to 0C and
 * the product name 0D to 0F, four characters per register.
 */
#include "device/productconfig.h"
#include "link/registers.h"
#include "support/casename.h"
#include "support/qtprint.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds a frame with the listed profile boxes ticked, the given application and vendor id "1".
// The first command then depends only on the boxes and the application.
ProductConfigFields frameWith(const std::vector<int> &ticked, int app)
{
    ProductConfigFields f;
    for (int bit : ticked)
        f.CheckProfile[bit] = true;
    f.ComboApp = app;
    f.TextVendor = QStringLiteral("1");
    return f;
}

} // namespace

// --- register 01 -------------------------------------------------------------

struct FeatureCase
{
    const char *name;
    std::vector<int> ticked;
    int app;
    const char *firstCommand;
};

class FeatureWordCase : public ::testing::TestWithParam<FeatureCase>
{
};

TEST_P(FeatureWordCase, FirstCommandCarriesBoxesAndApplication)
{
    const FeatureCase &c = GetParam();
    const QStringList commands = ProductConfigCommands(frameWith(c.ticked, c.app));
    EXPECT_EQ(commands.first(), QLatin1String(c.firstCommand));
}

// Boxes set bits 0 to 27 of register 01 and the application fills the top four bits. Boxes 1 and 2
// with application 1 give 0x10000006, written 06000010. Box 27 with application 15 gives
// 0xF8000000. All 28 boxes with application 3 give 0x3FFFFFFF. An application of -1 leaves the top
// bits 0.
INSTANTIATE_TEST_SUITE_P(ProductConfig, FeatureWordCase,
    ::testing::Values(FeatureCase {"no box, application 0", {}, 0, ":W0100000000#"},
        FeatureCase {"MODBUS and BACNET, application 1", {1, 2}, 1, ":W0106000010#"},
        FeatureCase {"INT NTC, application 15", {27}, 15, ":W01000000F8#"},
        FeatureCase {"nothing selected leaves the top bits 0", {0}, -1, ":W0101000000#"},
        FeatureCase {"every box, application 3",
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, 3,
            ":W01FFFFFF3F#"}),
    ByCaseName {});

// --- register 04 -------------------------------------------------------------

struct VendorCase
{
    const char *name;
    const char *text;
    const char *command;
};

class VendorIdCase : public ::testing::TestWithParam<VendorCase>
{
};

TEST_P(VendorIdCase, SecondCommandIsTheVendorId)
{
    ProductConfigFields f = frameWith({}, 0);
    f.TextVendor = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(ProductConfigCommands(f).at(1), QLatin1String(GetParam().command));
}

// The vendor id goes into the low 16 bits of register 04. "32656" is 0x7F90, written 907F0000.
// Anything above it, negative, not a number, empty or holding a group separator writes 0. "2.5"
// rounds half to even, giving 2.
INSTANTIATE_TEST_SUITE_P(ProductConfig, VendorIdCase,
    ::testing::Values(VendorCase {"highest accepted", "32656", ":W04907F0000#"},
        VendorCase {"one above", "32657", ":W0400000000#"}, VendorCase {"zero", "0", ":W0400000000#"},
        VendorCase {"negative", "-5", ":W0400000000#"}, VendorCase {"beyond 16 bits", "40000", ":W0400000000#"},
        VendorCase {"not a number", "acme", ":W0400000000#"}, VendorCase {"empty", "", ":W0400000000#"},
        VendorCase {"one", "1", ":W0401000000#"}, VendorCase {"half rounds to even", "2.5", ":W0402000000#"},
        VendorCase {"group separator refused", "1,500", ":W0400000000#"}),
    ByCaseName {});

// A German user's "1.500" is one and a half, not fifteen hundred.
TEST(ProductConfig, GermanGroupSeparatorIsNotAThousand)
{
    // The default locale is saved so it can be restored at the end. The checks are EXPECT, so a
    // failure still reaches the restore.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The dot is read as a decimal point even under the German locale. "1.500" is therefore 1.5,
    // which rounds half to even to 2. A comma is also a decimal separator, so "2,5" gives 2 as
    // well.
    EXPECT_EQ(VendorIdValue(QStringLiteral("1.500")), 2);
    EXPECT_EQ(VendorIdValue(QStringLiteral("1500")), 1500);
    EXPECT_EQ(VendorIdValue(QStringLiteral("2,5")), 2);
    QLocale::setDefault(before);
}

// --- names ---------------------------------------------------------------------

TEST(ProductConfig, WholeSequenceForAnEmptyFrame)
{
    ProductConfigFields f;
    // With nothing set, every register write carries zeros: 13 writes followed by the three
    // closing commands.
    EXPECT_EQ(ProductConfigCommands(f),
        QStringList({":W0100000000#", ":W0400000000#", ":W0500000000#", ":W0600000000#", ":W0700000000#",
            ":W0800000000#", ":W0900000000#", ":W0A00000000#", ":W0B00000000#", ":W0C00000000#", ":W0D00000000#",
            ":W0E00000000#", ":W0F00000000#", ":SP#", ":SD#", ":SR#"}));
}

TEST(ProductConfig, ProductNameABFillsRegister0D)
{
    ProductConfigFields f;
    f.TextProduct = QStringLiteral("AB");
    const QStringList c = ProductConfigCommands(f);
    // Entry 0 is register 01, entry 1 is register 04 and entries 2 to 9 are registers 05 to 0C, so
    // entries 10 to 12 are registers 0D to 0F. "AB" fills the first two bytes of 0D and zeros pad
    // the rest.
    EXPECT_EQ(c.mid(10, 3), QStringList({":W0D41420000#", ":W0E00000000#", ":W0F00000000#"}));
}

TEST(ProductConfig, VendorNameOf31CharactersIsWrittenWhole)
{
    ProductConfigFields f;
    f.TextVendorName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"); // 31
    const QStringList c = ProductConfigCommands(f);
    // Eight registers give 32 bytes and the last is always 0, so 31 characters fit. The final
    // register, 0C, holds "234" and the closing zero.
    EXPECT_EQ(c.mid(2, 8),
        QStringList({":W0541424344#", ":W0645464748#", ":W07494A4B4C#", ":W084D4E4F50#", ":W0951525354#",
            ":W0A55565758#", ":W0B595A3031#", ":W0C32333400#"}));
}

TEST(ProductConfig, VendorNameOf40CharactersLosesItsLastNine)
{
    ProductConfigFields f;
    f.TextVendorName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789wxyz"); // 40
    const QStringList c = ProductConfigCommands(f);
    // Entries 8 and 9 are registers 0B and 0C. The nine characters past the 31st are dropped.
    EXPECT_EQ(c.at(8), QLatin1String(":W0B595A3031#"));
    EXPECT_EQ(c.at(9), QLatin1String(":W0C32333400#")) << "byte 31 is always 0";
}

TEST(ProductConfig, ProductNameOf12CharactersKeepsEleven)
{
    ProductConfigFields f;
    f.TextProduct = QStringLiteral("QAB653XYZ12Z");
    // Three registers give 12 bytes with the last kept zero, so 11 characters fit. Register 0F
    // receives "Z12" and the final "Z" is dropped.
    EXPECT_EQ(ProductConfigCommands(f).at(12), QLatin1String(":W0F5A313200#"));
}

// --- registers to the frame --------------------------------------------------

TEST(ProductConfig, ShowFillsTheFrameFromTheRecord)
{
    RegisterTables t;
    t.RRecord[0x01] = int32_t(0xF8000006u); // MODBUS, BACNET, INT NTC, application 15
    // Only the low 16 bits, 0xFFFF, are read, and as a signed value, hence "-1".
    t.RRecord[0x04] = int32_t(0xABCDFFFFu); // vendor id -1, upper half ignored
    t.RRecord[0x05] = 0x4E455242; // "BREN"
    t.RRecord[0x06] = 0x00000041; // "A"
    t.RRecord[0x0D] = 0x35564151; // "QAV5"
    t.RRecord[0x0E] = 0x00000030; // "0"
    t.RRecord[0x0F] = 0x41414141; // after the 0 byte: not shown

    // Names stop at the first zero byte. So register 06 contributes only "A", and register 0F,
    // after the zero byte in 0E, contributes nothing.
    const ProductConfigFields f = ShowProductConfig(t);
    EXPECT_TRUE(f.CheckProfile[1]);
    EXPECT_TRUE(f.CheckProfile[2]);
    EXPECT_FALSE(f.CheckProfile[3]);
    EXPECT_TRUE(f.CheckProfile[27]);
    EXPECT_EQ(f.ComboApp, 15);
    EXPECT_EQ(f.TextVendor, QStringLiteral("-1"));
    EXPECT_EQ(f.TextVendorName, QStringLiteral("BRENA"));
    EXPECT_EQ(f.TextProduct, QStringLiteral("QAV50"));

    // Shown and written back unchanged, the frame gives the same registers.
    ProductConfigFields back = f;
    back.TextVendor = QStringLiteral("7");
    const QStringList c = ProductConfigCommands(back);
    // 0xF8000006 read by ShowProductConfig is written back as 060000F8, and the name registers
    // likewise come back as the record's values, lowest byte first.
    EXPECT_EQ(c.at(0), QLatin1String(":W01060000F8#"));
    EXPECT_EQ(c.at(2), QLatin1String(":W054252454E#"));
    EXPECT_EQ(c.at(10), QLatin1String(":W0D51415635#"));
}
