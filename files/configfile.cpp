/*
 * Reads and writes the configuration file: the header "#CFG_Format=1", then "CLASS INDEX VALUE"
 * lines and an "S 0 FLAGS" line, each ended by CR LF. writeConfigFile produces one line per
 * register; parse reads one either for display or, given the current controller, for a load that
 * refuses a file whose registers 0 or 1 differ. In parse only "N" lines fill values, the part
 * applyConfigFile copies into the tables, while "N" and "R" lines both fill registers and classes
 * for display. parseSavedRegisters instead takes every register line's value whatever its class.
 * Fatal lines return a failure at once; tolerable ones are listed in skipped.
 */
#include "files/configfile.h"

#include "app/atomicfile.h"
#include "app/textlines.h"
#include "device/regclass.h"
#include "link/codec.h"
#include "link/registers.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

namespace {

constexpr char kHeader[] = "#CFG_Format=1";
constexpr char kLineEnd[] = "\r\n";
constexpr int kValueLength = 8;
// Register indexes run 0..255.
constexpr int kRegisterCount = 256;

QString text(const char *source)
{
    return QCoreApplication::translate("ConfigFile", source);
}

// Fields are separated by single spaces; two spaces make an empty field.
QList<QByteArrayView> splitFields(QByteArrayView line)
{
    // Example: "N 5 0000000A" gives three fields; "N  5" gives "N", "" and "5"; a trailing space
    // adds an empty last field.
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (;;) {
        const qsizetype space = line.indexOf(' ', start);
        // No space left: the rest of the line is the last field.
        if (space < 0) {
            fields << line.sliced(start);
            return fields;
        }
        fields << line.sliced(start, space - start);
        start = space + 1;
    }
}

std::optional<int32_t> decodeValue(QByteArrayView field)
{
    // Latin-1 keeps one character per byte, so the length check counts bytes.
    const QString digits = QString::fromLatin1(field);
    if (digits.size() != kValueLength || !codec::IsStrictHex(digits))
        return std::nullopt;
    return codec::ParseHexLong(digits);
}

// "0".."255" exactly as the writer puts it: no sign, no leading zeros, no
// fraction.
std::optional<int> decodeIndex(QByteArrayView field)
{
    // Example: "0" and "255" pass; "007" is refused for its leading zero; "256" passes here but is
    // refused below.
    if (field.isEmpty() || field.size() > 3 || (field.size() > 1 && field[0] == '0'))
        return std::nullopt;
    int index = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // At most three digits, so index stays below 1000 and cannot overflow.
        index = index * 10 + (c - '0');
    }
    if (index >= kRegisterCount)
        return std::nullopt;
    return index;
}

// A line as the user can read it in a message: control characters and
// bytes outside ASCII (a binary file) shown as \xNN, long lines cut.
QString quoted(QByteArrayView line)
{
    // At most 60 source bytes are shown; escaping can make the text longer.
    constexpr qsizetype kShownAtMost = 60;
    QString shown;
    for (qsizetype i = 0; i < line.size() && i < kShownAtMost; ++i) {
        const uchar c = uchar(line[i]);
        // Example: a tab shows as \x09 and byte 0xFF as \xff.
        if (c < 0x20 || c > 0x7E)
            shown += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            shown += QLatin1Char(char(c));
    }
    if (line.size() > kShownAtMost)
        shown += QStringLiteral("...");
    return shown;
}

ConfigFile failure(ConfigFile::Error error, int line, const QString &detail)
{
    ConfigFile result;
    result.error = error;
    result.line = line;
    result.detail = detail;
    return result;
}

ConfigFile badValue(int line, QByteArrayView field)
{
    return failure(ConfigFile::Error::Malformed, line,
        text("Line %1: the value \"%2\" is not eight upper-case hexadecimal digits.").arg(line).arg(quoted(field)));
}

} // namespace

QByteArray writeConfigFile(const RegisterTables &tables, bool saveAllNonvol)
{
    const uint8_t type = tables.deviceType();
    QByteArray out;
    // Each register line is at most 16 bytes ("N 255 " plus eight digits and CR LF), so the
    // reserve covers the whole file.
    out.reserve(16 + kRegisterCount * 16 + 16);
    out += kHeader;
    out += kLineEnd;
    for (int i = 0; i < kRegisterCount; ++i) {
        // With saveAllNonvol every register is marked "N", so a later load restores all of them;
        // otherwise each line gets the class GetRegClass gives for the device type.
        out += saveAllNonvol ? QByteArray("N") : GetRegClass(type, i).toLatin1();
        out += ' ';
        out += QByteArray::number(i);
        out += ' ';
        out += codec::HexLong(tables.RTable[i]).toLatin1();
        out += kLineEnd;
    }
    // The status flags go on one "S" line with index 0.
    out += "S 0 ";
    out += codec::HexLong(tables.StatusFlags).toLatin1();
    out += kLineEnd;
    return out;
}

namespace {

// current: the controller a load is for; null when the file is only read.
ConfigFile parse(QByteArrayView contents, const RegisterTables *current)
{
    // An empty file gets its own message instead of a header complaint.
    if (contents.isEmpty())
        return failure(ConfigFile::Error::Malformed, 0, text("The file is empty."));

    ConfigFile result;
    const QList<QByteArrayView> lines = splitLines(contents);
    if (lines.isEmpty() || lines.first() != kHeader) {
        return failure(ConfigFile::Error::Malformed, 1,
            text("Line 1: \"%1\" is not the header \"%2\"; this is not a configuration file.")
                .arg(quoted(lines.isEmpty() ? QByteArrayView() : lines.first()), QLatin1String(kHeader)));
    }
    int registerLines = 0;
    int unclassedLines = 0; // register lines with an empty class
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const int lineNumber = int(n) + 1;
        const QByteArrayView line = lines[n];
        // Comment and empty lines are neither skipped nor counted.
        if (line.startsWith('#') || line.isEmpty())
            continue;
        const QList<QByteArrayView> fields = splitFields(line);
        // A wrong field count only skips the line; it never fails the file.
        if (fields.size() != 3) {
            result.skipped << SkippedLine {
                lineNumber, quoted(line), text("it does not have exactly three fields separated by single spaces")};
            continue;
        }
        const QByteArrayView kind = fields[0];
        const QByteArrayView indexField = fields[1];
        const QByteArrayView valueField = fields[2];
        if (kind != "N" && kind != "R" && kind != "S") {
            // A line with an empty class and a valid index is counted to explain a file from an
            // unknown device type below.
            if (kind.isEmpty() && decodeIndex(indexField))
                ++unclassedLines;
            result.skipped << SkippedLine {lineNumber, quoted(line), text("its class is not N, R or S")};
            continue;
        }
        // Counted before validation, so an "R" line later dropped for a bad index still counts.
        if (kind != "S")
            ++registerLines;

        // During a load, an "N" or "R" line for register 0 or 1 must hold the controller's exact
        // value, or the whole file is refused as IdentityMismatch; a bad value there is fatal even
        // on an "R" line.
        if (current && (kind == "N" || kind == "R")) {
            // The identity is compared as the file writes it; an "N" line
            // with any other spelling of 0 or 1 is refused below.
            for (int identity : {0, 1}) {
                // Matched as text, so "00" is not taken as register 0; an "N" line with it then
                // fails decodeIndex and an "R" line with it is dropped during a load.
                if (indexField != QByteArray::number(identity))
                    continue;
                const auto value = decodeValue(valueField);
                if (!value)
                    return badValue(lineNumber, valueField);
                if (*value != current->RTable[identity]) {
                    return failure(ConfigFile::Error::IdentityMismatch, lineNumber,
                        text("Line %1: register %2 is %3 in the file but %4 in the controller.")
                            .arg(lineNumber)
                            .arg(identity)
                            .arg(quoted(valueField), codec::HexLong(current->RTable[identity])));
                }
            }
        }

        // A bad index or value on an "N" line fails the file; a repeated index keeps the last
        // line's value.
        if (kind == "N") {
            const auto index = decodeIndex(indexField);
            if (!index) {
                return failure(ConfigFile::Error::Malformed, lineNumber,
                    text("Line %1: \"%2\" is not a register index from 0 to 255.")
                        .arg(lineNumber)
                        .arg(quoted(indexField)));
            }
            const auto value = decodeValue(valueField);
            if (!value)
                return badValue(lineNumber, valueField);
            result.values[*index] = *value;
            result.registers[*index] = *value;
            result.classes[*index] = 'N';
        } else if (kind == "R") {
            const auto index = decodeIndex(indexField);
            const auto value = decodeValue(valueField);
            if (index && value) {
                result.registers[*index] = *value;
                result.classes[*index] = 'R';
            } else if (!current) {
                result.skipped << SkippedLine {lineNumber, quoted(line),
                    text("its index is not 0 to 255 or its value not eight upper-case hexadecimal digits")};
            }
        } else if (kind == "S") {
            // The index field of an "S" line is not checked; a later "S" line replaces an earlier
            // one.
            const auto value = decodeValue(valueField);
            if (!value)
                return badValue(lineNumber, valueField);
            result.statusFlags = *value;
        }
    }
    // A controller of a type this tool does not know has no configuration
    // registers, so its file (saved without "SaveAllNonvol") marks none: the
    // values are in the file, but a load has nothing to restore from it.
    if (registerLines == 0 && unclassedLines > 0) {
        return failure(ConfigFile::Error::Malformed, 0,
            text("The register lines have no class: the file was saved from a controller of a type this tool does "
                 "not know, without \"SaveAllNonvol\", and a load restores no register from it."));
    }
    if (registerLines == 0) {
        return failure(ConfigFile::Error::Malformed, 0,
            text("The file has no register lines (\"N\" or \"R\", an index, a value)."));
    }
    return result;
}

} // namespace

ConfigFile parseConfigFile(QByteArrayView contents, const RegisterTables &current)
{
    return parse(contents, &current);
}

ConfigFile parseConfigFile(QByteArrayView contents)
{
    return parse(contents, nullptr);
}

// Unlike parse, this takes the value of every "N", "R" and empty-class line into values, with no
// identity check and no classes or registers filled.
ConfigFile parseSavedRegisters(QByteArrayView contents)
{
    if (contents.isEmpty())
        return failure(ConfigFile::Error::Malformed, 0, text("The file is empty."));
    const QList<QByteArrayView> lines = splitLines(contents);
    if (lines.isEmpty() || lines.first() != kHeader) {
        return failure(ConfigFile::Error::Malformed, 1,
            text("Line 1: \"%1\" is not the header \"%2\"; this is not a configuration file.")
                .arg(quoted(lines.isEmpty() ? QByteArrayView() : lines.first()), QLatin1String(kHeader)));
    }
    ConfigFile result;
    int registerLines = 0;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const int lineNumber = int(n) + 1;
        const QByteArrayView line = lines[n];
        if (line.startsWith('#') || line.isEmpty())
            continue;
        const QList<QByteArrayView> fields = splitFields(line);
        if (fields.size() != 3) {
            result.skipped << SkippedLine {
                lineNumber, quoted(line), text("it does not have exactly three fields separated by single spaces")};
            continue;
        }
        const QByteArrayView kind = fields[0];
        // The "S" line is read before the class check, and its index field is not checked.
        if (kind == "S") {
            const auto value = decodeValue(fields[2]);
            if (!value)
                return badValue(lineNumber, fields[2]);
            result.statusFlags = *value;
            continue;
        }
        // An empty class is accepted here, so files saved from an unknown device type still yield
        // their values.
        if (kind != "N" && kind != "R" && !kind.isEmpty()) {
            result.skipped << SkippedLine {lineNumber, quoted(line), text("its class is not N, R or S")};
            continue;
        }
        // Any accepted register line with a bad index or value fails the whole file.
        const auto index = decodeIndex(fields[1]);
        if (!index) {
            return failure(ConfigFile::Error::Malformed, lineNumber,
                text("Line %1: \"%2\" is not a register index from 0 to 255.").arg(lineNumber).arg(quoted(fields[1])));
        }
        const auto value = decodeValue(fields[2]);
        if (!value)
            return badValue(lineNumber, fields[2]);
        result.values[*index] = *value;
        ++registerLines;
    }
    if (registerLines == 0) {
        return failure(ConfigFile::Error::Malformed, 0,
            text("The file has no register lines (\"N\" or \"R\", an index, a value)."));
    }
    return result;
}

QStringList describeSkipped(const ConfigFile &file)
{
    QStringList lines;
    // One sentence per skipped line, in file order.
    for (const SkippedLine &skipped : file.skipped)
        lines << text("Line %1 (\"%2\") was skipped: %3.").arg(skipped.line).arg(skipped.text, skipped.reason);
    return lines;
}

ConfigFile loadConfigFile(const QString &path, const RegisterTables &current)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(ConfigFile::Error::Malformed, 0, text("The file could not be read: %1").arg(file.errorString()));
    }
    return parseConfigFile(file.readAll(), current);
}

ConfigFile loadConfigFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(ConfigFile::Error::Malformed, 0, text("The file could not be read: %1").arg(file.errorString()));
    }
    return parseConfigFile(file.readAll());
}

void applyConfigFile(const ConfigFile &file, RegisterTables &tables)
{
    // A failed parse leaves the tables untouched.
    if (!file.ok())
        return;
    for (int i = 0; i < kRegisterCount; ++i) {
        // Only registers the file gave on "N" lines change; every other register keeps its current
        // value.
        if (file.values[i])
            tables.RTable[i] = *file.values[i];
    }
    // Status flags change only when the file had an "S" line.
    if (file.statusFlags)
        tables.StatusFlags = *file.statusFlags;
}

SaveResult saveConfigFile(const QString &path, const QByteArray &contents)
{
    QString reason;
    // An empty SaveResult means success; otherwise it carries the reason WriteFileAtomically gave.
    if (!WriteFileAtomically(path, contents, &reason))
        return {text("The file could not be written: %1").arg(reason)};
    return {};
}
