#pragma once

#include <QString>

struct RegisterTables;

// Builders of the standard commands. The index must be 0..255; writes take the
// value from the table, so callers store the new value there first.
namespace commands {

QString MakeReadR(int index);
QString MakeReadN(int index);
QString MakeReadL(int index);
QString MakeWriteR(const RegisterTables &tables, int index);
QString MakeWriteL(const RegisterTables &tables, int index);

} // namespace commands
