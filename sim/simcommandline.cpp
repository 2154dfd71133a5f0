/*
 * Builds kalvenor-sim's command line from two tables, one of options that take a value and one of
 * flags that do not, and turns the parsed text into SimOptions plus the record and image settings.
 * parse() runs the Qt parser, rejects positional arguments and then calls apply(). apply() checks
 * each given option against its range or pattern and stores it in its field. Number and text
 * options that are absent leave the existing values alone, while flags and the two paths are
 * assigned either way.
 */
#include "sim/simcommandline.h"

#include <QRegularExpression>
#include <limits>
#include <optional>

namespace {

// Help-text row for an option that takes a value. valueName is what the help shows in place of the
// value.
struct OptionText
{
    const char *name;
    const char *valueName;
    const char *description;
};

// Each name here must match the string apply() asks for. An option left out of this table is never
// recognised on the command line, so apply() never sees it set.
constexpr OptionText kOptions[] = {
    {"device-type", "N", "Device type byte in register 00, 0..255 (0..3 are the known types). Default 0."},
    {"product-config", "WORD", "Product configuration word, register 01 (decimal or 0x hex). Default 0x1000D02A."},
    {"product-name", "TEXT", "Product name, at most 11 characters. Default QAV50 (a KALVENOR 500)."},
    {"vendor-name", "TEXT", "Vendor name, at most 31 characters. Default BRENMARK."},
    {"serial", "L-N",
        "Serial number as the tool shows it (letter, '-', number below 16777216), or a raw register "
        "value (0 for none). Default K-1234."},
    {"date-code", "B0/B1/B2", "Date code bytes 0, 1 and 2 as the tool shows them. Default 15/03/24."},
    {"firmware-version", "N", "Firmware version in hundredths, -32768..32767 (123 is 1.23). Default 123."},
    {"chip", "NAME",
        "Processor: SAM3N2B (0x29490760), SAM4S2B (0x289B07E0), SAM4S4B (0x289B09E0), or a chip word. "
        "Default SAM4S2B."},
    {"reset-cause", "N", "Reset cause in the status word at start, 0..255 (0 Power-up). Default 0."},
    {"restart-ms", "MS", "Silence after :SR# before the controller answers again. Default 500."},
    {"baud", "RATE", "Pace replies as an 8N1 line at this rate would (0: no pacing). Default 0."},
    {"turnaround-ms", "MS", "Delay between the end of a command and its reply. Default 2."},
    {"drop-every", "N", "Fault: no reply to every N-th command."},
    {"drop-letters", "LETTERS", "Fault: no reply to commands with these letters (RS: no :R.. and :S.. replies)."},
    {"drop-command", "START",
        "Fault: no reply to commands that begin with START (:W0D: writes of register 0D); "
        "may be given more than once."},
    {"garbage", "N", "Fault: N bytes of line noise before every reply."},
    {"split", "N", "Fault: every reply is written in N pieces."},
    {"silent-from", "N", "Fault: no reply to command N and every command after it."},
    {"hang-up-after", "N", "Fault: hang up the line after the reply to command N."},
    {"co2-filter", "N", "CO2 sensor: its digital filter setting at start, 0..99999. Default 16."},
    {"co2-stream-ms", "MS", "CO2 sensor: a level line this often in stream mode (0: none). Default 1000."},
    {"co2-split", "N", "CO2 sensor fault: every write of the sensor goes out in N pieces."},
    {"co2-gather-ms", "MS",
        "CO2 sensor fault: the sensor's lines within MS of the first go out in one write, as USB adapters "
        "deliver them."},
    {"co2-echo-ms", "MS",
        "CO2 sensor fault: the echo of a parameter write (P NN V) leaves MS later than the other answers; the "
        "value is stored at once."},
    {"record", "FILE",
        "Write one line per received command: milliseconds since start, a space, the command (boot loader "
        "commands too, such as N#)."},
    {"corrupt-page", "N",
        "Fault: flash page N keeps one wrong bit whenever it is written, so that bossac's verify fails."},
    {"write-image", "FILE",
        "Write a firmware image for the simulated controller to FILE and exit: a vector table that every "
        "processor of the family starts from (stack at 0x20004000, reset handler inside the image), the marker "
        "KVFW at offset 0x100, then the version (--image-version) as a little-endian 16-bit number in "
        "hundredths."},
    {"image-version", "N", "Firmware version in hundredths for --write-image. Default 200 (2.00)."},
    {"image-size", "BYTES", "Size of the image for --write-image. Default 131072 (128 KB)."},
};

// A switch without a value; its presence alone sets a bool in apply().
struct FlagText
{
    const char *name;
    const char *description;
};

constexpr FlagText kFlags[] = {
    {"no-boot-loader", "Fault: after :SAMBA# the processor's boot loader never answers (nor does anything else)."},
    {"power-cycle",
        "After bossac has written the flash and the boot loader has answered nothing for 200 ms, switch the controller "
        "off and "
        "on: it starts the new image (when bossac set the boot flag) and answers :S# again. Without it the boot "
        "loader runs until bossac resets the processor (-R)."},
    {"keep-product-config",
        "Fault: storing to flash keeps the old register 01, so a profile change reads back the old value."},
};

// Decimal, or hexadecimal with 0x. A leading zero is not octal here: "010" is
// ten, as an engineer typing a date or count means it.
std::optional<int64_t> parseNumber(const QString &text, int64_t min, int64_t max)
{
    // The prefix test comes first, so a negative hexadecimal value such as "-0x10" fails because
    // base 10 cannot read it. Negative decimals pass wherever min allows them.
    bool ok = false;
    const int64_t value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                    : text.toLongLong(&ok, 10);
    // The range is checked after conversion and is inclusive at both ends.
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> parseSerial(const QString &text)
{
    // The pattern is a letter, a dash and digits. Anything else, such as "1234", is taken as a raw
    // 32-bit register value.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z])-(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return parseNumber(text, 0, std::numeric_limits<uint32_t>::max());
    const auto number = parseNumber(match.captured(2), 0, 0xFFFFFF);
    if (!number)
        return std::nullopt;
    // The letter's code goes in the top byte and the number in the low 24 bits, so "K-1234" gives
    // 'K' << 24 | 1234. A lower-case letter is stored as typed, not upper-cased.
    return uint32_t(match.captured(1)[0].unicode()) << 24 | uint32_t(*number);
}

std::optional<uint32_t> parseDateCode(const QString &text)
{
    // Exactly three slash-separated fields are needed. "15/03/24" puts 15 in the low byte, 3 in
    // the next and 24 in the third, and the top byte stays 0.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) {
        const auto byte = parseNumber(parts[i], 0, 255);
        if (!byte)
            return std::nullopt;
        word |= uint32_t(*byte) << (8 * i);
    }
    return word;
}

// The controller stores names as single-byte characters ended by a 0.
bool fitsName(const QString &text, int maxChars)
{
    // Counting UTF-16 units equals counting characters here, because any unit above 0xFF is
    // refused anyway. A NUL is refused because it would end the stored name early.
    if (text.size() > maxChars)
        return false;
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

SimCommandLine::SimCommandLine()
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Simulated KALVENOR controller on a pseudo-terminal. The first line of output is the terminal's device "
        "path; open it as a serial port. Stop with Ctrl+C.\n"
        ":SAMBA# starts the processor's ROM boot loader (SAM-BA monitor) on the same terminal, which the real "
        "bossac can erase, write and verify: bossac -U0 -p DEVICE -e -w -b -v IMAGE."));
    // This registers the help switches that parse() tests for afterwards.
    m_parser.addHelpOption();
    for (const OptionText &o : kOptions)
        m_parser.addOption(QCommandLineOption(
            QString::fromLatin1(o.name), QString::fromLatin1(o.description), QString::fromLatin1(o.valueName)));
    for (const FlagText &f : kFlags)
        m_parser.addOption(QCommandLineOption(QString::fromLatin1(f.name), QString::fromLatin1(f.description)));
}

bool SimCommandLine::parse(const QStringList &arguments)
{
    // parse() is used rather than process(), so an unknown option or a missing value becomes
    // errorText() here instead of the Qt parser printing it and exiting.
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    // Help is only noted, and apply() still runs, so a bad value given along with --help still
    // makes parse() return false.
    m_help = m_parser.isSet(QStringLiteral("help")) || m_parser.isSet(QStringLiteral("help-all"));
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("Unexpected argument: %1").arg(m_parser.positionalArguments().first());
        return false;
    }
    return apply();
}

bool SimCommandLine::apply()
{
    // good turns false at the first failure, and fail() fills m_error only while good is still
    // true. errorText() therefore names the first bad option, while the options after it are still
    // parsed.
    bool good = true;
    auto value = [this](const char *name) { return m_parser.value(QString::fromLatin1(name)); };
    auto isSet = [this](const char *name) { return m_parser.isSet(QString::fromLatin1(name)); };
    auto fail = [&](const char *name) {
        if (good)
            m_error = QStringLiteral("Bad value for --%1: %2").arg(QString::fromLatin1(name), value(name));
        good = false;
    };
    // Sets target from a number option in min..max; leaves it when the option is absent.
    auto number = [&](const char *name, auto &target, int64_t min, int64_t max) {
        if (!isSet(name))
            return;
        // The range-checked int64 value is cast to the field's own type, so every min..max passed
        // in must fit that type.
        if (const auto v = parseNumber(value(name), min, max))
            target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
        else
            fail(name);
    };
    auto milliseconds = [&](const char *name, SimTime &target) {
        // ms starts at -1, so an absent or invalid option leaves target unchanged. The 3'600'000
        // limit caps every delay at one hour.
        int64_t ms = -1;
        number(name, ms, 0, 3'600'000);
        if (ms >= 0)
            target = std::chrono::milliseconds(ms);
    };

    number("device-type", m_options.deviceType, 0, 255);
    number("product-config", m_options.productConfig, 0, std::numeric_limits<uint32_t>::max());
    if (isSet("product-name")) {
        if (fitsName(value("product-name"), 11))
            m_options.productName = value("product-name");
        else
            fail("product-name");
    }
    if (isSet("vendor-name")) {
        if (fitsName(value("vendor-name"), 31))
            m_options.vendorName = value("vendor-name");
        else
            fail("vendor-name");
    }
    if (isSet("serial")) {
        if (const auto serial = parseSerial(value("serial")))
            m_options.serialNumber = *serial;
        else
            fail("serial");
    }
    if (isSet("date-code")) {
        if (const auto date = parseDateCode(value("date-code")))
            m_options.dateCode = *date;
        else
            fail("date-code");
    }
    number("firmware-version", m_options.firmwareVersion, -32768, 32767);
    if (isSet("chip")) {
        // A known processor name wins. Otherwise the text must be a number, and if it is not, the
        // error names --chip with the text given.
        if (const auto named = chipWordForName(value("chip")))
            m_options.chipWord = *named;
        else
            number("chip", m_options.chipWord, 0, std::numeric_limits<uint32_t>::max());
    }
    number("reset-cause", m_options.resetCause, 0, 255);
    milliseconds("restart-ms", m_options.restartSilence);
    number("baud", m_options.baud, 0, 10'000'000);
    milliseconds("turnaround-ms", m_options.turnaround);
    number("drop-every", m_options.dropEvery, 0, std::numeric_limits<int>::max());
    if (isSet("drop-letters")) {
        const QString letters = value("drop-letters");
        static const QRegularExpression onlyLetters(QStringLiteral("^[A-Za-z]+$"));
        // The letters are stored upper-cased, so "rs" and "RS" drop the same commands.
        if (onlyLetters.match(letters).hasMatch())
            m_options.dropLetters = letters.toUpper().toLatin1(); // command letters are upper case
        else
            fail("drop-letters");
    }
    // values() returns every occurrence, so --drop-command may be repeated. Each one must be ':'
    // followed by an upper-case letter and upper-case hex digits, such as ":W0D"; ":w0d" is
    // refused.
    for (const QString &start : m_parser.values(QStringLiteral("drop-command"))) {
        static const QRegularExpression command(QStringLiteral("^:[A-Z][0-9A-F]*$"));
        if (command.match(start).hasMatch())
            m_options.dropCommands << start.toLatin1();
        else
            fail("drop-command");
    }
    number("garbage", m_options.garbageBytes, 0, 1'000'000);
    // Split counts start at 1, since one piece is an unsplit reply.
    number("split", m_options.splitPieces, 1, 1'000);
    number("silent-from", m_options.silentFrom, 0, std::numeric_limits<int>::max());
    number("hang-up-after", m_options.hangUpAfter, 0, std::numeric_limits<int>::max());
    number("co2-filter", m_options.co2Filter, 0, 99'999);
    milliseconds("co2-stream-ms", m_options.co2StreamInterval);
    number("co2-split", m_options.co2SplitPieces, 1, 1'000);
    milliseconds("co2-gather-ms", m_options.co2Gather);
    milliseconds("co2-echo-ms", m_options.co2EchoDelay);
    // Flags are assigned outright, so these fields are false unless given, whatever SimOptions
    // holds before.
    m_options.keepProductConfig = isSet("keep-product-config");
    // An absent --record or --write-image gives an empty path.
    m_recordPath = value("record");
    number("corrupt-page", m_options.corruptPage, 0, std::numeric_limits<int>::max());
    m_options.bootLoaderSilent = isSet("no-boot-loader");
    m_options.powerCycleAfterFlash = isSet("power-cycle");
    m_imagePath = value("write-image");
    number("image-version", m_imageVersion, -32768, 32767);
    // The image size runs from 1 byte to 64 MiB. The image version shares the 16-bit signed range
    // checked for the firmware version.
    number("image-size", m_imageSize, 1, 64 * 1024 * 1024);
    return good;
}
