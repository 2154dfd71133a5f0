#pragma once

#include <QByteArrayView>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// Device profile files (*.pro): INI-style text read with the settings
// store's rules (initext::ReadValue). Profile N lives in the section
// "[profile_N]"; the profiles are numbered from 0 without gaps, and the list
// ends at the first number whose section has no "name".
//
// Everything here works on the file's bytes, so a profile can be read and
// checked without a controller, a file or a window.
namespace profilefile {

// The keys a profile applies, in the order the wizard reads them.
enum class Key { Cfg, ModelName, VendorName, Oem, Filters1, Filters2, CoeffA, CoeffB, CoeffC };

// The icon of the prompt for a missing key: the trims are the dangerous ones.
enum class PromptIcon { Exclamation, Stop };

struct KeyInfo
{
    Key key;
    QLatin1String name; // as written in the file: "cfg", "coeff_A"
    QLatin1String label; // the missing-key prompt's label
    PromptIcon icon;
};

// All nine keys in reading order ("name" is not among them).
const std::array<KeyInfo, 9> &keys();
const KeyInfo &keyInfo(Key key);

// "[profile_3]".
QString sectionHeader(int number);

// The "name" of profile 0, 1, 2... up to the first profile without one.
QStringList profileNames(QByteArrayView fileText);

// Eight hex digits, least significant byte first as on the wire; either case.
// Nothing for anything else (seven or nine digits, a "G", a blank inside):
// such a value must not reach the controller as a guess.
std::optional<int32_t> decodeHexWord(const QString &value);

// A decimal number with a point or a comma as decimal separator, whatever the
// machine's own conventions, as the bit pattern of an IEEE-754 single. Nothing
// for text that is not a finite number.
std::optional<int32_t> decodeCoefficient(const QString &value);

// A text as single bytes (Latin-1), cut or padded with zeros to `bytes`, the
// last byte always 0; each group of four bytes read as a little-endian word.
QList<int32_t> textWords(const QString &text, int bytes);

// One profile as read from the file. A key that is absent, empty or cannot be
// decoded is "missing"; its registers then hold zero.
struct Profile
{
    std::optional<int32_t> cfg;
    int32_t oem = 0;
    std::array<int32_t, 8> vendorName {}; // registers 05..0C
    std::array<int32_t, 3> modelName {}; // registers 0D..0F
    int32_t filters1 = 0;
    int32_t filters2 = 0;
    int32_t coeffA = 0;
    int32_t coeffB = 0;
    int32_t coeffC = 0;
    QList<Key> missing; // in reading order; includes Key::Cfg when absent

    bool isMissing(Key key) const { return missing.contains(key); }
};

Profile readProfile(QByteArrayView fileText, int number);

// "Trim A [coeff_A] missing from profile. Please update manually or press
// Cancel to abort."
QString missingKeyPrompt(Key key);

// The 21 commands that apply a profile: the register writes (01, 04, 05..0C,
// 0D..0F, 1A, 1D, 1E, 1F, 20), then ":SP#", ":SD#" and ":SR#".
QStringList applyCommands(const Profile &profile, int32_t cfg);

} // namespace profilefile
