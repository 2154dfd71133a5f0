/*
 * Reads and applies device profile files. The file text is first brought to UTF-8. Each key of a
 * numbered section is then looked up with initext::ReadValue and decoded: hex words strictly as
 * eight digits, trims as decimals independent of locale and stored as float bits, and names packed
 * into register words. readProfile records every key that is absent or fails to decode.
 * applyCommands turns a profile and the chosen cfg into register writes followed by the store,
 * defaults and restart commands.
 */
#include "files/profilefile.h"

#include "app/initext.h"
#include "device/registermap.h"
#include "link/codec.h"
#include "link/commands.h"

#include <QLocale>
#include <bit>
#include <cmath>

namespace profilefile {

namespace {

using namespace Qt::StringLiterals;

// The registers a profile writes (register map R).
constexpr int kOem = regmap::kVendorId;
// The trim registers, named C, B and A in ascending address order; applyCommands writes them in
// that same order.
constexpr int kTrimC = 0x1A;
constexpr int kTrimB = 0x1D;
constexpr int kTrimA = 0x1E;

// The entries must stay in Key's declaration order, because keyInfo indexes this array by the
// enum's value.
const std::array<KeyInfo, 9> kKeys {{
    {Key::Cfg, "cfg"_L1, "cfg"_L1, PromptIcon::Exclamation},
    {Key::ModelName, "modelname"_L1, "Model name [modelname]"_L1, PromptIcon::Exclamation},
    {Key::VendorName, "vendorname"_L1, "Vendor name [vendorname]"_L1, PromptIcon::Exclamation},
    {Key::Oem, "oem"_L1, "Manufacturing data [OEM]"_L1, PromptIcon::Exclamation},
    {Key::Filters1, "filters1"_L1, "Filter values for CO2, temperature, humidity and lux [filters1]"_L1,
        PromptIcon::Exclamation},
    {Key::Filters2, "filters2"_L1, "Filter values for outside, floor and network [filters2]"_L1,
        PromptIcon::Exclamation},
    {Key::CoeffA, "coeff_A"_L1, "Trim A [coeff_A]"_L1, PromptIcon::Stop},
    {Key::CoeffB, "coeff_B"_L1, "Trim B [coeff_B]"_L1, PromptIcon::Stop},
    {Key::CoeffC, "coeff_C"_L1, "Trim C [coeff_C]"_L1, PromptIcon::Stop},
}};

// Profile files are written by hand on Windows machines too: a file that is
// not valid UTF-8 is taken as single-byte text, so "Müller" in the old code
// page still reaches the controller as the one byte it was.
QByteArray asUtf8(QByteArrayView fileText)
{
    // Valid UTF-8 passes unchanged. Otherwise each byte becomes the Latin-1 character with the
    // same code, so packing the text as Latin-1 later restores the original byte.
    if (fileText.isValidUtf8())
        return fileText.toByteArray();
    return QString::fromLatin1(fileText).toUtf8();
}

QString value(const QByteArray &utf8, const QString &header, const KeyInfo &key)
{
    return initext::ReadValue(utf8, key.name, header);
}

template <size_t N>
void copyWords(std::array<int32_t, N> &target, const QString &text)
{
    // N words hold N*4 bytes, so textWords returns exactly N words and the copy fills the whole
    // array.
    const QList<int32_t> words = textWords(text, int(N) * 4);
    std::copy(words.begin(), words.end(), target.begin());
}

QString write(int index, int32_t value)
{
    // A write command is ":W", then the register index, then the value, then '#'.
    return QStringLiteral(":W") + codec::HexByte(uint8_t(index)) + codec::HexLong(value) + QLatin1Char('#');
}

} // namespace

const std::array<KeyInfo, 9> &keys()
{
    return kKeys;
}

const KeyInfo &keyInfo(Key key)
{
    return kKeys[size_t(key)];
}

QString sectionHeader(int number)
{
    return QStringLiteral("[profile_%1]").arg(number);
}

QStringList profileNames(QByteArrayView fileText)
{
    const QByteArray utf8 = asUtf8(fileText);
    // Every profile needs a header line with a '[', which bounds the search.
    const qsizetype headers = utf8.count('[');
    QStringList names;
    for (int n = 0; n < headers; ++n) {
        const QString name = initext::ReadValue(utf8, QStringLiteral("name"), sectionHeader(n));
        // The first section without a name ends the list, even if sections with higher numbers
        // follow.
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

std::optional<int32_t> decodeHexWord(const QString &value)
{
    // Surrounding blanks are not digits, and a hand-edited file easily
    // carries one at the end of a line.
    const QString digits = value.trimmed().toUpper();
    // The length is checked after trimming. " 0A0B0C0D " is accepted, while "0A0B0C0" is not.
    if (digits.size() != 8 || !codec::IsStrictHex(digits))
        return std::nullopt;
    return codec::ParseHexLong(digits);
}

std::optional<int32_t> decodeCoefficient(const QString &value)
{
    QString text = value.trimmed();
    // Commas become points before parsing with the C locale, so "1,5" and "1.5" both give 1.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float number = QLocale::c().toFloat(text, &ok);
    // Text that parses but is not finite (an infinity or NaN) is rejected too.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return std::bit_cast<int32_t>(number);
}

QList<int32_t> textWords(const QString &text, int bytes)
{
    QList<int32_t> words(bytes / 4, 0);
    regmap::packText(std::span<int32_t>(words.data(), size_t(words.size())), 0, bytes, text);
    return words;
}

Profile readProfile(QByteArrayView fileText, int number)
{
    const QByteArray utf8 = asUtf8(fileText);
    const QString header = sectionHeader(number);
    Profile profile;
    for (const KeyInfo &key : kKeys) {
        const QString text = value(utf8, header, key);
        // An empty value counts as missing, the same as an absent key.
        bool decoded = !text.isEmpty();
        if (decoded) {
            switch (key.key) {
            case Key::Cfg:
                profile.cfg = decodeHexWord(text);
                decoded = profile.cfg.has_value();
                break;
            case Key::ModelName:
                // A name never fails to decode: any text is packed into the words and cut to fit.
                copyWords(profile.modelName, text);
                break;
            case Key::VendorName:
                copyWords(profile.vendorName, text);
                break;
            case Key::Oem:
            case Key::Filters1:
            case Key::Filters2: {
                const std::optional<int32_t> word = decodeHexWord(text);
                decoded = word.has_value();
                int32_t &target = key.key == Key::Oem ? profile.oem
                    : key.key == Key::Filters1        ? profile.filters1
                                                      : profile.filters2;
                // A failed decode still stores 0, so that register holds zero while its key is
                // listed as missing.
                target = word.value_or(0);
                break;
            }
            case Key::CoeffA:
            case Key::CoeffB:
            case Key::CoeffC: {
                const std::optional<int32_t> bits = decodeCoefficient(text);
                decoded = bits.has_value();
                int32_t &target = key.key == Key::CoeffA ? profile.coeffA
                    : key.key == Key::CoeffB             ? profile.coeffB
                                                         : profile.coeffC;
                target = bits.value_or(0);
                break;
            }
            }
        }
        if (!decoded)
            profile.missing << key.key;
    }
    return profile;
}

QString missingKeyPrompt(Key key)
{
    return keyInfo(key).label
        + QStringLiteral(" missing from profile. Please update manually or press Cancel to abort.");
}

QStringList applyCommands(const Profile &profile, int32_t cfg)
{
    QStringList queue;
    // The writes go in this order: cfg, OEM, vendor name, model name, trims C, B and A, then the
    // two filters. With 8 vendor and 3 model words that makes 2+8+3+3+2 = 18 writes, and the three
    // commands after them bring the total to 21. The cfg comes from the argument, not from the
    // profile.
    queue << write(regmap::kProductConfig, cfg) << write(kOem, profile.oem);
    for (int i = 0; i < int(profile.vendorName.size()); ++i)
        queue << write(regmap::kVendorNameFirst + i, profile.vendorName[i]);
    for (int i = 0; i < int(profile.modelName.size()); ++i)
        queue << write(regmap::kProductNameFirst + i, profile.modelName[i]);
    queue << write(kTrimC, profile.coeffC) << write(kTrimB, profile.coeffB) << write(kTrimA, profile.coeffA);
    queue << write(regmap::kFilters, profile.filters1) << write(regmap::kMoreFilters, profile.filters2);
    // The restart comes last: after it the controller goes silent until it has restarted.
    queue << commands::kProfileToFlash << commands::kRestoreDefaults << commands::kRestart;
    return queue;
}

} // namespace profilefile
