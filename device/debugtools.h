#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

struct RegisterTables;

// The developer's debug flags and buttons under the diagnostics page. They
// send fixed values with no check: the controller's firmware gives them their
// meaning.
namespace debugtools {

// CheckIOE: one box per bit of D 03. Box 31 ("Init Screen") is bit 31, so
// the boxes mirror the whole 32-bit word both ways.
constexpr int kFlagCount = 32;
using Flags = std::array<bool, kFlagCount>;

// "PSU", "Screen off", ... "BL_50", "17" .. "30", "Init Screen".
QString flagCaption(int bit);
Flags flagsFromWord(int32_t HWTestFlags);
// Command8 ("Write"): ":D03" + the flag word + "#".
QString flagsCommand(const Flags &boxes);

// Command6 0..6, captions "Debug1" .. "Debug7".
constexpr int kDebugButtonCount = 7;
enum DebugButton : int {
    Debug1 = 0, // ":SA#"
    Debug2, // ReadAllRam
    Debug3, // WriteAllCnf
    Debug4, // ":SP#"
    Debug5, // D 04 = 1
    Debug6, // read D 08
    Debug7, // D 08 = hex 00FF0000
};
// The single command a button sends at once; empty for the two bulk
// routines (Debug2, Debug3) and indexes out of range.
QString debugButtonCommand(int index);

// Debug "Read": D 05..08.
QStringList debugReadCommands();
// Every debug data word the controller answers: D 05..09 and 0B..0E.
QStringList debugDataCommands();

// ListDebug: "[k]=" + HexLong(D 05 + k) for k = 0..10. D 0A (k = 5) and
// D 0F (k = 10) are never filled by a reply and show 00000000.
QStringList debugDataLines(const RegisterTables &tables);

} // namespace debugtools
