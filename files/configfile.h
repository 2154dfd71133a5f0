#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

struct RegisterTables;

// The configuration file (*.cfg): the header "#CFG_Format=1", one line per
// register 0..255 ("class index value"), the status line "S 0 value", every
// line ended by CR LF. Values are eight upper-case hex digits, least
// significant byte first, as on the wire.

// The whole file for the registers as RTable holds them. With saveAllNonvol
// every register is marked "N"; otherwise each gets its class for the device
// type in register 00 (empty for an unknown type: the line starts with the
// separating space).
QByteArray writeConfigFile(const RegisterTables &tables, bool saveAllNonvol);

// A line the reader passed over although it was not a comment: the user
// should hear of it rather than lose what it meant to say.
struct SkippedLine
{
    int line = 0; // 1-based
    QString text; // the line as it stands in the file
    QString reason; // why it was not taken
};

// What a file would change, checked as a whole before anything is applied.
struct ConfigFile
{
    enum class Error {
        None,
        IdentityMismatch, // register 0 or 1 differs from the connected controller
        Malformed, // unreadable, empty, or a line that cannot be taken as written
    };

    Error error = Error::None;
    int line = 0; // 1-based line of the fault; 0 when the whole file is at fault
    QString detail; // a sentence for logs and the command line

    // Every "N" line's value by register index (the last line wins).
    std::array<std::optional<int32_t>, 256> values {};
    // Every "N" and "R" line's value and class by register index (the last
    // line wins), for showing and comparing what the file holds; a load
    // takes only `values`. The class is 0 where no line names the register.
    std::array<std::optional<int32_t>, 256> registers {};
    std::array<char, 256> classes {};
    std::optional<int32_t> statusFlags; // from the "S" line
    QList<SkippedLine> skipped; // in file order; empty lines are not listed

    bool ok() const { return error == Error::None; }
};

// "Line 7 (N 40 00000000 ) was skipped: ..." for each skipped line, one
// sentence each, for the dry run and the window's outcome message.
QStringList describeSkipped(const ConfigFile &file);

// Reads the file against the connected controller's identity (RTable 0 and 1
// of current). The rules:
// - the first line is the header "#CFG_Format=1" and at least one "N" or "R"
//   line follows (Malformed otherwise): anything else is not a configuration
//   file, and loading it would write the controller's table back unchanged
//   as if a file had been loaded;
// - a line starting with "#" is a comment;
// - a line that does not split at single spaces into exactly three fields is
//   skipped, and so is a line of any class other than "N", "R" or "S";
// - an "N" or "R" line with index "0" or "1" must carry the controller's own
//   value (IdentityMismatch otherwise);
// - an "N" line's index must be plain decimal 0..255 with no leading zeros,
//   and every value that is read (N, S and identity lines) must be exactly
//   eight upper-case hex digits (Malformed otherwise): a lower-case or
//   padded value would otherwise reach the controller as something else.
// On any error no value is returned.
ConfigFile parseConfigFile(QByteArrayView contents, const RegisterTables &current);

// Reads the file from disk; a file that cannot be read is Malformed, with
// the reason in detail.
ConfigFile loadConfigFile(const QString &path, const RegisterTables &current);

// The same rules without a controller to match, for showing and comparing
// files: registers 0 and 1 are taken as the file gives them. An "R" line
// whose index or value cannot be read is skipped (a load ignores R lines).
ConfigFile parseConfigFile(QByteArrayView contents);
ConfigFile loadConfigFile(const QString &path);

// Every register line's value whatever its class ("N", "R" or empty), for a
// restore that writes a unit's whole register set back: the identity is not
// compared here (the caller decides whether the file is the unit's own).
// The header, the index and value rules and the "S" line are those of
// parseConfigFile; a file without register lines is Malformed.
ConfigFile parseSavedRegisters(QByteArrayView contents);

// Stores an accepted file's values into RTable and StatusFlags.
void applyConfigFile(const ConfigFile &file, RegisterTables &tables);

struct SaveResult
{
    QString error; // the reason the file could not be written; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Writes through a temporary file beside the target that is renamed into
// place, so the target holds either the old or the complete new file.
SaveResult saveConfigFile(const QString &path, const QByteArray &contents);
