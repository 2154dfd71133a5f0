#pragma once

#include <QLatin1String>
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

// Service commands: "S" and one letter. The controller answers "!S" and the
// letter, except for the restart, after which it is silent for a while.
inline constexpr QLatin1String kStoreAndApply(":SU#"); // take and apply the registers written
inline constexpr QLatin1String kProfileToFlash(":SP#"); // copy the running configuration to flash
inline constexpr QLatin1String kRestoreDefaults(":SD#"); // factory defaults
inline constexpr QLatin1String kRestart(":SR#");
inline constexpr QLatin1String kServicePin(":SB#"); // announce itself on the field bus
inline constexpr QLatin1String kStoreSensorSettings(":SF#"); // trims and filters, R 1A..20, to flash
inline constexpr QLatin1String kCalibrateOutputs(":SC#"); // the controller measures its analogue outputs

// A write of a value: ":W", ":D" or ":L", an index and eight hex digits.
bool isValueWrite(const QString &command);
// The commands that make written registers the controller's own (":SP#",
// ":SU#", ":SF#") and the defaults and restart that follow them (":SD#",
// ":SR#"). None of them may follow a write the controller did not confirm.
bool isStoreCommand(const QString &command);

} // namespace commands
