#include "fuzzcheck.h"

#include "app/initext.h"
#include "device/registermap.h"
#include "files/profilefile.h"
#include "link/codec.h"

#include <QRegularExpression>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>

// The device profile reader. A profile is written into the controller's
// identity and trim registers and then stored, so what it yields must be the
// 21 commands of a profile in their order, and every value exactly what the
// file's key says; a key that cannot be read exactly is missing (its
// registers get zero and the wizard asks), never a guess.
//
// Input: the profile file's text.

namespace {

// The registers a profile writes, in command order.
constexpr int kWrittenRegisters[]
    = {0x01, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x1A, 0x1D, 0x1E, 0x1F, 0x20};
constexpr int kProfilesLooked = 8;

bool isWriteOf(const QString &command, int index)
{
    static const QRegularExpression write(QRegularExpression::anchoredPattern(QStringLiteral(":W[0-9A-F]{10}#")));
    return write.match(command).hasMatch() && codec::ParseHexByte(QStringView(command).mid(2, 2)) == index;
}

int32_t valueOf(const QString &command)
{
    return codec::ParseHexLong(QStringView(command).mid(4, 8));
}

// The text as the reader takes it: UTF-8 if it is valid, else single bytes.
QByteArray asRead(QByteArrayView text)
{
    return text.isValidUtf8() ? text.toByteArray() : QString::fromLatin1(text).toUtf8();
}

// Eight hex digits of either case, blanks around them allowed, least
// significant byte first; decoded here byte by byte, without the codec.
std::optional<int32_t> hexWord(const QString &raw)
{
    const QByteArray digits = raw.trimmed().toLatin1();
    static const QRegularExpression eightDigits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{8}")));
    if (raw.trimmed().size() != 8 || !eightDigits.match(raw.trimmed()).hasMatch())
        return std::nullopt;
    uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte)
        value |= uint32_t(digits.mid(2 * byte, 2).toUInt(nullptr, 16)) << (8 * byte);
    return int32_t(value);
}

// A plain decimal number (point or comma) that a single holds: the trim it
// must become. Anything else (exponents aside) the reader may refuse.
std::optional<float> plainDecimal(const QString &raw)
{
    QString text = raw.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+))")));
    if (!decimal.match(text).hasMatch() || text.size() > 40)
        return std::nullopt;
    const double d = std::strtod(text.toLatin1().constData(), nullptr);
    if (std::fabs(d) > FLT_MAX || (d != 0 && std::fabs(d) < FLT_MIN))
        return std::nullopt; // out of range, or a denormal the conversion may treat either way
    return float(d);
}

void checkHexKey(const char *name, const QString &raw, bool missing, int32_t value)
{
    const std::optional<int32_t> expected = hexWord(raw);
    FUZZ_CHECK(missing == !expected, QStringLiteral("%1=%2 is %3missing").arg(name, raw, missing ? "" : "not "));
    FUZZ_CHECK(value == expected.value_or(0), QStringLiteral("%1=%2 read as %3").arg(name, raw).arg(value));
}

void checkTrim(const char *name, const QString &raw, bool missing, int32_t bits)
{
    const float trim = std::bit_cast<float>(bits);
    if (missing) {
        FUZZ_CHECK(bits == 0, QStringLiteral("missing %1 is not zero").arg(name));
        FUZZ_CHECK(!plainDecimal(raw), QStringLiteral("%1=%2 refused").arg(name, raw));
        return;
    }
    FUZZ_CHECK(std::isfinite(trim), QStringLiteral("%1=%2 gives a trim that is no number").arg(name, raw));
    if (const std::optional<float> expected = plainDecimal(raw))
        FUZZ_CHECK(trim == *expected, QStringLiteral("%1=%2 read as %3").arg(name, raw).arg(double(trim)));
}

// What the controller shows of a name: the file's text as single bytes, cut
// to the field, up to its first zero byte.
template <size_t N>
void checkName(const char *name, const QString &raw, const std::array<int32_t, N> &words)
{
    constexpr int bytes = int(N) * 4;
    const QString shown = regmap::unpackText(words, 0, bytes);
    QByteArray expected = raw.toLatin1().left(bytes - 1);
    if (const qsizetype zero = expected.indexOf('\0'); zero >= 0)
        expected.truncate(zero);
    FUZZ_CHECK(shown == QString::fromLatin1(expected),
        QStringLiteral("%1=%2 reaches the controller as %3").arg(name, raw, shown));
    FUZZ_CHECK((uint32_t(words[N - 1]) >> 24) == 0, QStringLiteral("%1 without its closing zero").arg(name));
}

void checkCommands(const profilefile::Profile &profile, int32_t cfg)
{
    const QStringList commands = profilefile::applyCommands(profile, cfg);
    FUZZ_CHECK(commands.size() == 21, QStringLiteral("%1 commands").arg(commands.size()));
    for (int i = 0; i < 18; ++i)
        FUZZ_CHECK(isWriteOf(commands[i], kWrittenRegisters[i]), QStringLiteral("command %1: ").arg(i) + commands[i]);
    FUZZ_CHECK(commands.mid(18) == (QStringList {":SP#", ":SD#", ":SR#"}), commands.mid(18).join(' '));
    const int32_t values[18] = {cfg, profile.oem, profile.vendorName[0], profile.vendorName[1], profile.vendorName[2],
        profile.vendorName[3], profile.vendorName[4], profile.vendorName[5], profile.vendorName[6],
        profile.vendorName[7], profile.modelName[0], profile.modelName[1], profile.modelName[2], profile.coeffC,
        profile.coeffB, profile.coeffA, profile.filters1, profile.filters2};
    for (int i = 0; i < 18; ++i)
        FUZZ_CHECK(valueOf(commands[i]) == values[i],
            QStringLiteral("command %1 carries another value: ").arg(i) + commands[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray read = asRead(text);

    // The list: every profile from 0 on that has a name, and no further.
    const QStringList names = profilefile::profileNames(text);
    for (qsizetype n = 0; n < names.size(); ++n) {
        FUZZ_CHECK(names[n] == initext::ReadValue(read, QStringLiteral("name"), profilefile::sectionHeader(int(n))),
            QStringLiteral("profile %1 listed as %2").arg(n).arg(names[n]));
    }
    FUZZ_CHECK(
        initext::ReadValue(read, QStringLiteral("name"), profilefile::sectionHeader(int(names.size()))).isEmpty(),
        QStringLiteral("the list stops before profile %1, which has a name").arg(names.size()));

    for (int n = 0; n <= int(names.size()) && n < kProfilesLooked; ++n) {
        const profilefile::Profile profile = profilefile::readProfile(text, n);
        const QString section = profilefile::sectionHeader(n);
        const auto raw = [&](const char *key) { return initext::ReadValue(read, QLatin1String(key), section); };
        using profilefile::Key;
        checkHexKey("cfg", raw("cfg"), profile.isMissing(Key::Cfg), profile.cfg.value_or(0));
        FUZZ_CHECK(profile.cfg.has_value() != profile.isMissing(Key::Cfg), QStringLiteral("cfg both read and missing"));
        checkHexKey("oem", raw("oem"), profile.isMissing(Key::Oem), profile.oem);
        checkHexKey("filters1", raw("filters1"), profile.isMissing(Key::Filters1), profile.filters1);
        checkHexKey("filters2", raw("filters2"), profile.isMissing(Key::Filters2), profile.filters2);
        checkTrim("coeff_A", raw("coeff_A"), profile.isMissing(Key::CoeffA), profile.coeffA);
        checkTrim("coeff_B", raw("coeff_B"), profile.isMissing(Key::CoeffB), profile.coeffB);
        checkTrim("coeff_C", raw("coeff_C"), profile.isMissing(Key::CoeffC), profile.coeffC);
        FUZZ_CHECK(profile.isMissing(Key::VendorName) == raw("vendorname").isEmpty(), QStringLiteral("vendorname"));
        FUZZ_CHECK(profile.isMissing(Key::ModelName) == raw("modelname").isEmpty(), QStringLiteral("modelname"));
        checkName("vendorname", raw("vendorname"), profile.vendorName);
        checkName("modelname", raw("modelname"), profile.modelName);

        // The wizard asks for a missing cfg and applies with what it is given.
        checkCommands(profile, profile.cfg.value_or(int32_t(0x5A5A0000 + n)));
    }
    return 0;
}
