#pragma once

#include "device/registerdescriber.h"

#include <QString>
#include <QStringList>
#include <array>

struct ConfigFile;
struct RegisterTables;

// Two register sets side by side, as the command line's diff and dry run
// print them and the compare window lists them: what each set holds, the
// class its file gives each register, and who the sets came from.
namespace configcompare {

struct RegisterSource
{
    regdescribe::RegisterValues values;
    std::array<char, 256> classes {}; // 'N' or 'R' where a file gives it, else 0
};

// Every "N" and "R" line of an accepted file.
RegisterSource fromFile(const ConfigFile &file);
// The registers of RTable that `known` marks as reported by the controller.
RegisterSource fromController(const RegisterTables &tables, const std::array<bool, 256> &known);

// Empty when both sets hold the same serial number (register 03) and device
// type (register 00 bits 24..31); otherwise one sentence naming both, for a
// header: comparing two controllers is allowed, but the reader should know.
QString identityNote(const regdescribe::RegisterValues &first, const regdescribe::RegisterValues &second);

// The class of a line's field as the files give it: the first set's, else
// the second's; 0 when neither is a file.
char classOf(const regdescribe::RegisterLine &line, const RegisterSource &first, const RegisterSource &second);

// The registers a line shows: the ones that differ, or the whole field when
// none does.
QList<int> shownRegisters(const regdescribe::RegisterLine &line);

// One line of text:
//   INDEXES FIRST SECOND NAME (CLASS): FIRST TEXT -> SECOND TEXT; CHANGE
// with decimal indexes as files number them, the shown registers' words
// joined by commas ("--------" where a set holds none), the class only where
// a file gives it, the decoded part only for registers a page interprets
// (the others' text is their word), and the change only for register 01.
QString lineText(const regdescribe::RegisterLine &line, const RegisterSource &first, const RegisterSource &second);

// One register or text field of a single set (a line of a set compared
// with itself): INDEXES WORDS NAME (CLASS): TEXT.
QString valueLineText(const regdescribe::RegisterLine &line, const RegisterSource &source);

// The columns of the windows' tables: registers, name, first, second,
// decoded ("first -> second", then the change of register 01).
QStringList tableColumns(
    const regdescribe::RegisterLine &line, const RegisterSource &first, const RegisterSource &second);
// The same for one set: registers, name, value, decoded.
QStringList valueColumns(const regdescribe::RegisterLine &line, const RegisterSource &source);

// Rows as CSV: fields with a comma, quote or line break in double quotes
// (quotes doubled), lines ended by CR LF, UTF-8.
QByteArray csvText(const QStringList &headers, const QList<QStringList> &rows);

} // namespace configcompare
