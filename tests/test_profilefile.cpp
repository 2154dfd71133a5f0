/*
 * Checks the profile file reader and the commands built from a profile. profileNames lists the
 * names of the [profile_N] sections, counting up from 0. readProfile decodes one section's keys
 * and records in missing every key that is absent or cannot be decoded. applyCommands turns a
 * Profile and a register 01 value into 21 commands: writes to 01, 04, 05 to 0C, 0D to 0F, 1A, 1D,
 * 1E, 1F and 20, then ":SP#", ":SD#" and ":SR#". Missing keys write zeros, and coefficients do not
 * depend on the default locale.
 */
#include "files/profilefile.h"
#include "support/casename.h"
#include "support/qtprint.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace profilefile;

namespace {

// A complete profile as a service engineer writes it (CR LF lines).
const QByteArray kTwoProfiles = "; profiles for the 500 series\r\n"
                                "[profile_0]\r\n"
                                "name=Standard CO2\r\n"
                                "cfg=2AD00010\r\n"
                                "modelname=QAV50\r\n"
                                "vendorname=BRENMARK\r\n"
                                "oem=01000000\r\n"
                                "filters1=04040404\r\n"
                                "filters2=02020200\r\n"
                                "coeff_A=1.5\r\n"
                                "coeff_B=-0.25\r\n"
                                "coeff_C=0.1\r\n"
                                "\r\n"
                                "[profile_1]\r\n"
                                "name=Humidity only\r\n"
                                "cfg=28D00010\r\n";

// Wraps the key lines in a section 0 that has a name, so readProfile(..., 0) finds them.
QByteArray profileWith(const QByteArray &keyLines)
{
    return "[profile_0]\r\nname=Test\r\n" + keyLines;
}

// The register writes of one command list, by register index.
QString writeOf(const QStringList &commands, const char *prefix)
{
    // Returns the first command starting with the prefix, or an empty string when none does.
    for (const QString &command : commands) {
        if (command.startsWith(QLatin1String(prefix)))
            return command;
    }
    return QString();
}

} // namespace

// --- the profile list --------------------------------------------------------

struct ListCase
{
    const char *name;
    QByteArray file;
    QStringList expected;
};

class ProfileList : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ProfileList, NamesUpToTheFirstProfileWithoutOne)
{
    EXPECT_EQ(profileNames(GetParam().file), GetParam().expected);
}

// The list stops at the first section number not present, or at the first section without a
// non-empty name, so sections 0, 1 and 3 give two names. Headers and keys ignore case. A key must
// start its line and be followed directly by "=". A header with anything after its "]" opens
// nothing.
INSTANTIATE_TEST_SUITE_P(Files, ProfileList,
    ::testing::Values(
        ListCase {"sections 0 1 and 3 list two",
            "[profile_0]\r\nname=Zero\r\n[profile_1]\r\nname=One\r\n[profile_3]\r\nname=Three\r\n", {"Zero", "One"}},
        ListCase {"header and key in capitals", "[PROFILE_0]\r\nNAME=Loud\r\n[Profile_1]\r\nName=Mixed\r\n",
            {"Loud", "Mixed"}},
        ListCase {"blank before the key is not a key", "[profile_0]\r\n name=Hidden\r\n", {}},
        ListCase {"blank before the equals sign is not a key", "[profile_0]\r\nname =Hidden\r\n", {}},
        ListCase {"empty name ends the list", "[profile_0]\r\nname=\r\n[profile_1]\r\nname=One\r\n", {}},
        ListCase {"value kept as written", "[profile_0]\r\nname= Two  blanks \r\n", {" Two  blanks "}},
        ListCase {"first of two name lines wins", "[profile_0]\r\nname=First\r\nname=Second\r\n", {"First"}},
        ListCase {"header with more on its line does not open", "[profile_0] ; main\r\nname=Zero\r\n", {}},
        ListCase {"leading zero is another section", "[profile_00]\r\nname=Zero\r\n", {}},
        ListCase {"any bracket closes the section", "[profile_0]\r\n[note]\r\nname=Elsewhere\r\n", {}},
        ListCase {"LF lines", "[profile_0]\nname=Unix\n[profile_1]\nname=Also\n", {"Unix", "Also"}},
        ListCase {"no sections", "name=Loose\r\n", {}}),
    ByCaseName());

// --- keys and their registers -----------------------------------------------

TEST(ProfileCommands, CompleteProfileGivesTheTwentyOneCommandsInOrder)
{
    // The cfg digits are the bytes lowest first, so "2AD00010" is 0x1000D02A.
    const Profile profile = readProfile(kTwoProfiles, 0);
    ASSERT_TRUE(profile.missing.isEmpty());
    ASSERT_TRUE(profile.cfg.has_value());
    EXPECT_EQ(*profile.cfg, 0x1000D02A);
    const QStringList expected {
        ":W012AD00010#",
        ":W0401000000#",
        ":W054252454E#", // "BREN"
        ":W064D41524B#", // "MARK"
        ":W0700000000#",
        ":W0800000000#",
        ":W0900000000#",
        ":W0A00000000#",
        ":W0B00000000#",
        ":W0C00000000#",
        ":W0D51415635#", // "QAV5"
        ":W0E30000000#", // "0"
        ":W0F00000000#",
        ":W1ACDCCCC3D#", // 0.1
        ":W1D000080BE#", // -0.25
        ":W1E0000C03F#", // 1.5
        ":W1F04040404#",
        ":W2002020200#",
        ":SP#",
        ":SD#",
        ":SR#",
    };
    // coeff_C goes to 1A, coeff_B to 1D and coeff_A to 1E, each as its single-precision pattern,
    // lowest byte first. For example, 1.5 is 0x3FC00000, written 0000C03F.
    EXPECT_EQ(applyCommands(profile, *profile.cfg), expected);
}

TEST(ProfileCommands, AProfileWithOnlyCfgStillHasEveryCommandWithZeros)
{
    const Profile profile = readProfile(kTwoProfiles, 1);
    // The missing keys are listed in the order the commands write them.
    EXPECT_EQ(profile.missing,
        (QList<Key> {Key::ModelName, Key::VendorName, Key::Oem, Key::Filters1, Key::Filters2, Key::CoeffA, Key::CoeffB,
            Key::CoeffC}));
    const QStringList commands = applyCommands(profile, *profile.cfg);
    ASSERT_EQ(commands.size(), 21);
    EXPECT_EQ(commands.first(), QLatin1String(":W0128D00010#"));
    // Entries 1 to 17 are every write after register 01, so each key absent from section 1 writes
    // zeros.
    for (int i = 1; i < 18; ++i)
        EXPECT_TRUE(commands[i].endsWith(QLatin1String("00000000#"))) << commands[i].toStdString();
}

struct KeyCase
{
    const char *name;
    QByteArray lines;
    const char *write; // the expected command for the register concerned
};

class ProfileKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(ProfileKeys, ValueReachesItsRegister)
{
    // cfg=01000000 is the register value 1, matching the 1 passed to applyCommands below.
    const Profile profile = readProfile(profileWith("cfg=01000000\r\n" + GetParam().lines), 0);
    const QString expected = QLatin1String(GetParam().write);
    const QStringList commands = applyCommands(profile, 1);
    EXPECT_TRUE(commands.contains(expected)) << commands.join(QLatin1Char(' ')).toStdString();
}

// A model name keeps at most 11 characters and a vendor name 31, with the last byte of each always
// zero. A 15-character model name puts "IJK" and the zero into 0F. Vendor names from single-byte
// and from UTF-8 files both give byte FC for the ü. Hex may be lower case or followed by a blank.
// Coefficients accept an exponent and a comma: -2,5 is 0xC0200000, written 000020C0.
INSTANTIATE_TEST_SUITE_P(Files, ProfileKeys,
    ::testing::Values(KeyCase {"model name AB then zeros 0D", "modelname=AB\r\n", ":W0D41420000#"},
        KeyCase {"model name AB then zeros 0E", "modelname=AB\r\n", ":W0E00000000#"},
        KeyCase {"model name AB then zeros 0F", "modelname=AB\r\n", ":W0F00000000#"},
        KeyCase {"model name of 15 cut to 11 0D", "modelname=ABCDEFGHIJKLMNO\r\n", ":W0D41424344#"},
        KeyCase {"model name of 15 cut to 11 0F", "modelname=ABCDEFGHIJKLMNO\r\n", ":W0F494A4B00#"},
        KeyCase {"model name of 12 keeps its 12th byte zero", "modelname=ABCDEFGHIJKL\r\n", ":W0F494A4B00#"},
        KeyCase {"vendor name of 35 cut to 31", "vendorname=ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789\r\n", ":W0C33343500#"},
        KeyCase {"vendor name case and blanks kept", "vendorname=a B\r\n", ":W0561204200#"},
        KeyCase {"vendor name single byte file", "vendorname=M\xfcller\r\n", ":W054DFC6C6C#"},
        KeyCase {"vendor name utf8 file", "vendorname=M\xc3\xbcller\r\n", ":W054DFC6C6C#"},
        KeyCase {"oem in wire order", "oem=78563412\r\n", ":W0478563412#"},
        KeyCase {"lower case hex", "filters1=0a0b0c0d\r\n", ":W1F0A0B0C0D#"},
        KeyCase {"trailing blank after hex", "filters2=01020300 \r\n", ":W2001020300#"},
        KeyCase {"key in capitals", "COEFF_A=2\r\n", ":W1E00000040#"},
        KeyCase {"coefficient with exponent", "coeff_B=1e-3\r\n", ":W1D6F12833A#"},
        KeyCase {"negative coefficient with comma", "coeff_C=-2,5\r\n", ":W1A000020C0#"}),
    ByCaseName());

// --- values that cannot be taken ---------------------------------------------

struct MissingCase
{
    const char *name;
    QByteArray lines;
    Key key;
};

class MissingKeys : public ::testing::TestWithParam<MissingCase>
{
};

TEST_P(MissingKeys, UndecodableValueCountsAsMissingAndWritesZero)
{
    const Profile profile = readProfile(profileWith(GetParam().lines), 0);
    EXPECT_TRUE(profile.isMissing(GetParam().key));
    // Without a cfg there is no register 01 value to pass on, so the case ends once cfg is shown
    // to be absent.
    if (GetParam().key == Key::Cfg) {
        EXPECT_FALSE(profile.cfg.has_value());
        return;
    }
    const QStringList commands = applyCommands(profile, 0);
    // These are the 17 writes after register 01. The refused key, and every key profileWith leaves
    // out, writes zeros.
    for (const QString &command : commands.mid(1, 17))
        EXPECT_TRUE(command.endsWith(QLatin1String("00000000#"))) << command.toStdString();
}

// cfg and the other hex keys need exactly eight hex digits, with no sign and no blank inside. An
// empty value counts as missing. A coefficient is refused when it is words, has two separators, is
// NaN or lies beyond single-precision range, as 1e40 does.
INSTANTIATE_TEST_SUITE_P(Files, MissingKeys,
    ::testing::Values(MissingCase {"cfg absent", "oem=01000000\r\n", Key::Cfg},
        MissingCase {"cfg empty", "cfg=\r\n", Key::Cfg},
        MissingCase {"cfg of seven digits", "cfg=2AD0001\r\n", Key::Cfg},
        MissingCase {"cfg of nine digits", "cfg=2AD000100\r\n", Key::Cfg},
        MissingCase {"cfg with a non hex digit", "cfg=2AD0001G\r\n", Key::Cfg},
        MissingCase {"cfg with a blank inside", "cfg=2AD0 010\r\n", Key::Cfg},
        MissingCase {"oem not hex", "oem=0000000G\r\n", Key::Oem},
        MissingCase {"oem of six digits", "oem=123456\r\n", Key::Oem},
        MissingCase {"filters1 with sign", "filters1=-1000000\r\n", Key::Filters1},
        MissingCase {"modelname empty", "modelname=\r\n", Key::ModelName},
        MissingCase {"coefficient of words", "coeff_A=one\r\n", Key::CoeffA},
        MissingCase {"coefficient with two separators", "coeff_B=1.000,5\r\n", Key::CoeffB},
        MissingCase {"coefficient too large for single", "coeff_C=1e40\r\n", Key::CoeffC},
        MissingCase {"coefficient not a number", "coeff_C=nan\r\n", Key::CoeffC}),
    ByCaseName());

TEST(ProfileKeysPrompt, TextsAreTheLabelAndTheFixedSentence)
{
    // Each prompt is the key's label, then its key name in brackets, then the same closing
    // sentence. The bracketed name for Oem is "OEM".
    EXPECT_EQ(missingKeyPrompt(Key::CoeffA),
        QLatin1String("Trim A [coeff_A] missing from profile. Please update manually or press Cancel to abort."));
    EXPECT_EQ(missingKeyPrompt(Key::Filters1),
        QLatin1String("Filter values for CO2, temperature, humidity and lux [filters1] missing from profile. Please "
                      "update manually or press Cancel to abort."));
    EXPECT_EQ(missingKeyPrompt(Key::Oem),
        QLatin1String(
            "Manufacturing data [OEM] missing from profile. Please update manually or press Cancel to abort."));
    EXPECT_EQ(keyInfo(Key::Filters2).icon, PromptIcon::Exclamation);
    EXPECT_EQ(keyInfo(Key::CoeffC).icon, PromptIcon::Stop);
}

// --- coefficients do not depend on the machine's number conventions ----------

struct LocaleCase
{
    const char *name;
    QLocale::Language language;
    QLocale::Territory territory;
};

class CoefficientLocale : public ::testing::TestWithParam<LocaleCase>
{
protected:
    // Each instance runs under a different default locale. TearDown sets the C locale again so
    // later tests do not inherit the German one.
    void SetUp() override { QLocale::setDefault(QLocale(GetParam().language, GetParam().territory)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(CoefficientLocale, PointAndCommaGiveTheSameBitPattern)
{
    // 1.25 is exactly 0x3FA00000 in single precision.
    EXPECT_EQ(decodeCoefficient(QStringLiteral("1.25")), std::optional<int32_t>(0x3FA00000));
    EXPECT_EQ(decodeCoefficient(QStringLiteral("1,25")), std::optional<int32_t>(0x3FA00000));
    const Profile point = readProfile(profileWith("cfg=01000000\r\ncoeff_A=0.1\r\n"), 0);
    const Profile comma = readProfile(profileWith("cfg=01000000\r\ncoeff_A=0,1\r\n"), 0);
    // 0.1 becomes 0x3DCCCCCD, written CDCCCC3D, whether the file uses a point or a comma.
    EXPECT_EQ(writeOf(applyCommands(point, 1), ":W1E"), QLatin1String(":W1ECDCCCC3D#"));
    EXPECT_EQ(writeOf(applyCommands(comma, 1), ":W1E"), QLatin1String(":W1ECDCCCC3D#"));
}

INSTANTIATE_TEST_SUITE_P(Files, CoefficientLocale,
    ::testing::Values(LocaleCase {"English", QLocale::English, QLocale::UnitedKingdom},
        LocaleCase {"German", QLocale::German, QLocale::Germany}),
    ByCaseName());

TEST(ProfileFileBytes, AnyBytesReadWithoutHarm)
{
    // A bracket inside the name line closes the section, a header without
    // its "]" opens nothing, and a 0 byte is just a byte.
    static const char raw[] = "[profile_0]\r\nname=\x01\x02[\r\n[profile_1\r\nname=x\0y\r\n[";
    // Building from size minus one keeps the embedded zero bytes and leaves out only the
    // terminating NUL. Building from the bare char pointer would stop at the first NUL.
    const QByteArray junk(raw, sizeof(raw) - 1);
    EXPECT_TRUE(profileNames(junk).isEmpty());
    const Profile profile = readProfile(junk, 0);
    EXPECT_TRUE(profile.isMissing(Key::Cfg));
    // Nine is every key, cfg included, so nothing at all is taken from the damaged section.
    EXPECT_EQ(profile.missing.size(), 9);
}
