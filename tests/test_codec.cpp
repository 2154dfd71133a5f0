/*
 * Checks the hex text codec, the command builders and the decoding of replies into RegisterTables.
 * Longs are eight upper-case hex digits, least significant byte first, and any other character
 * counts as zero rather than failing. Builders format commands from an index and, for writes, the
 * table value; they throw std::out_of_range for an index of 256 or -1. ProcessReply runs over a
 * table of replies, each decoded into fresh tables and judged by a predicate. untouched() stands
 * for replies that must change nothing.
 */
#include "link/codec.h"
#include "link/commands.h"
#include "link/registers.h"
#include "support/casename.h"

#include <gtest/gtest.h>

using namespace codec;

// Byte order example: 258 is hex 102, so its bytes 02 01 00 00 appear in that order, and -1 is all
// FF. HexByte gives two upper-case digits, 58 being "3A".
TEST(HexCodec, LongIsLeastSignificantByteFirst)
{
    const struct
    {
        int32_t value;
        const char *text;
    } cases[] = {
        {1, "01000000"},
        {-1, "FFFFFFFF"},
        {258, "02010000"},
        {0x12345678, "78563412"},
        {0, "00000000"},
    };
    // Each case is checked both ways, so formatting and parsing stay inverse for these values.
    for (const auto &c : cases) {
        EXPECT_EQ(HexLong(c.value), QLatin1String(c.text)) << c.value;
        EXPECT_EQ(ParseHexLong(QString::fromLatin1(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(HexByte(58), QLatin1String("3A"));
}

// Lower-case and non-hex characters read as 0, not as errors. "0000a0ff" parses to 0 because every
// character is either "0" or lower case. "1z" gives 0x10. IsStrictHex is the check that refuses
// such text.
TEST(HexCodec, DigitsOtherThanUpperCaseHexCountAsZero)
{
    EXPECT_EQ(ParseHexLong(QStringLiteral("0000a0ff")), 0);
    EXPECT_EQ(HexDigitValue(QChar('f')), 0);
    EXPECT_EQ(HexDigitValue(QChar('G')), 0);
    EXPECT_EQ(ParseHexByte(QStringLiteral("1z")), 0x10);
    EXPECT_FALSE(IsStrictHex(QStringLiteral("0000a0FF")));
    EXPECT_TRUE(IsStrictHex(QStringLiteral("0123456789ABCDEF")));
}

TEST(HexCodec, SwapLongReversesBytes)
{
    int32_t v = 0x11223344;
    SwapLong(v);
    EXPECT_EQ(v, 0x44332211);
}

// Write builders take the value from the table. Register 0x21 holding 0x00020301 is sent as
// "01030200", least significant byte first, and L 0x7F holding -1 as "FFFFFFFF". Indices are two
// hex digits, 255 giving "FF".
TEST(Commands, BuildersUseTheTableValue)
{
    RegisterTables t;
    t.RTable[0x21] = 0x00020301;
    t.LTable[0x7F] = -1;
    EXPECT_EQ(commands::MakeReadR(0x0D), QLatin1String(":R0D#"));
    EXPECT_EQ(commands::MakeReadN(255), QLatin1String(":NFF#"));
    EXPECT_EQ(commands::MakeReadL(0), QLatin1String(":L00#"));
    EXPECT_EQ(commands::MakeWriteR(t, 0x21), QLatin1String(":W2101030200#"));
    EXPECT_EQ(commands::MakeWriteL(t, 0x7F), QLatin1String(":L7FFFFFFFFF#"));
    EXPECT_THROW(commands::MakeReadR(256), std::out_of_range);
    EXPECT_THROW(commands::MakeWriteR(t, -1), std::out_of_range);
}

// Each reply is decoded into a fresh set of tables; the check names what
// must (or must not) have changed.
struct ReplyCase
{
    const char *name;
    const char *reply;
    // True when the decoded tables show the change the case expects.
    std::function<bool(const RegisterTables &)> check;
};

class ProcessReplyTest : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ProcessReplyTest, Decodes)
{
    RegisterTables t;
    ProcessReply(t, QLatin1String(GetParam().reply));
    EXPECT_TRUE(GetParam().check(t)) << GetParam().reply;
}

// Compares each listed table and scalar with a freshly constructed RegisterTables. A reply that
// breaks a parse rule must leave all of them as constructed.
static bool untouched(const RegisterTables &t)
{
    const RegisterTables fresh;
    return t.RTable == fresh.RTable && t.RRecord == fresh.RRecord && t.ITable == fresh.ITable
        && t.ATable == fresh.ATable && t.DTable == fresh.DTable && t.UStrings == fresh.UStrings
        && t.FirmwareVersion == 0 && t.StatusFlags == 0 && t.D10 == 0 && t.U5 == 0 && t.LTable == fresh.LTable
        && t.NTable == fresh.NTable && t.HWTestFlags == 0;
}

INSTANTIATE_TEST_SUITE_P(Replies, ProcessReplyTest,
    ::testing::Values(ReplyCase {"R stores and mirrors", "!R0501000000#",
                          [](const RegisterTables &t) { return t.RTable[5] == 1 && t.RRecord[5] == 1; }},
        ReplyCase {"W echo stores like R", "!W21F7000000#",
            [](const RegisterTables &t) { return t.RTable[0x21] == 0xF7 && t.RRecord[0x21] == 0xF7; }},
        ReplyCase {"R beyond the record is not mirrored", "!R3901000000#",
            [](const RegisterTables &t) { return t.RTable[0x39] == 1 && t.RRecord == RegisterTables().RRecord; }},
        ReplyCase {"R one digit too long", "!R05010000000#", untouched},
        ReplyCase {"N", "!NFF78563412#", [](const RegisterTables &t) { return t.NTable[255] == 0x12345678; }},
        ReplyCase {"L", "!L7F02010000#", [](const RegisterTables &t) { return t.LTable[0x7F] == 258; }},
        ReplyCase {"I index 24 ignored", "!I1801000000#", untouched},
        ReplyCase {"I index 23 stored and mirrored", "!I1701000000#",
            [](const RegisterTables &t) { return t.ITable[23] == 1 && t.IRecord[23] == 1; }},
        ReplyCase {"A index 13 ignored", "!A0D01000000#", untouched},
        ReplyCase {"A index 12 stored", "!A0CFF0F0000#", [](const RegisterTables &t) { return t.ATable[12] == 4095; }},
        ReplyCase {"D 04 ignored", "!D0401000000#", untouched},
        ReplyCase {"D 0A sets D10", "!D0A05000000#", [](const RegisterTables &t) { return t.D10 == 5; }},
        ReplyCase {
            "D 03 sets debug flags", "!D0381000000#", [](const RegisterTables &t) { return t.HWTestFlags == 0x81; }},
        ReplyCase {
            "D 0E in the debug list", "!D0E02000000#", [](const RegisterTables &t) { return t.dValue(14) == 2; }},
        ReplyCase {"D 0F ignored", "!D0F02000000#", untouched},
        ReplyCase {"U word kept as text", "!U00ABCDEF01#",
            [](const RegisterTables &t) { return t.UStrings[0] == QLatin1String("ABCDEF01"); }},
        ReplyCase {
            "U 04 firmware version", "!U047B000000#", [](const RegisterTables &t) { return t.FirmwareVersion == 123; }},
        ReplyCase {
            "U 04 negative version", "!U04FFFFFFFF#", [](const RegisterTables &t) { return t.FirmwareVersion == -1; }},
        ReplyCase {"U 04 beyond 16 bits", "!U0400800000#", untouched},
        ReplyCase {"U 05 chip word", "!U0501020304#", [](const RegisterTables &t) { return t.U5 == 0x04030201; }},
        ReplyCase {"U 06 ignored", "!U0601000000#", untouched},
        ReplyCase {"S status word", "!S05000000#", [](const RegisterTables &t) { return t.StatusFlags == 5; }},
        ReplyCase {"S of 13 characters ignored", "!S0005000000#", untouched},
        ReplyCase {"question mark reply", "?R0501000000#", untouched},
        ReplyCase {"no terminator", "!R0501000000x", untouched},
        ReplyCase {"unknown letter", "!Q0501000000#", untouched}, ReplyCase {"bare frame", "!#", untouched}),
    ByCaseName());
