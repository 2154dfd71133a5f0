#pragma once

#include "files/configfile.h"

#include <QList>
#include <QStringList>
#include <functional>

class DeviceLink;
class KnownRegisters;

// Loading a configuration file into the connected controller. The file is
// checked as a whole against RTable 0 and 1 (the controller's identity as
// last read) before anything changes; only an accepted file is applied.

// Applies an accepted file to the link's tables, refreshes RRecord from
// RTable 0..56, lets the caller show the comms frame from RRecord, then
// starts WriteConfiguration (every configuration register, then ":SU#").
// A refused file changes nothing and sends nothing; the result says why.
ConfigFile loadConfiguration(
    DeviceLink &link, QByteArrayView contents, const std::function<void()> &showCommsSettings = {});
// The same from a file on disk; a file that cannot be read is Malformed.
ConfigFile loadConfigurationFile(
    DeviceLink &link, const QString &path, const std::function<void()> &showCommsSettings = {});
// The second half of loadConfiguration, for a file already checked with
// parseConfigFile or loadConfigFile: apply, show, write.
ConfigFile startConfigurationWrite(
    DeviceLink &link, const ConfigFile &file, const std::function<void()> &showCommsSettings = {});

// The configuration registers the load would write although neither the file
// nor the controller supplied their value: RTable holds zeros (or another
// controller's values) there. Ascending; empty when the file covers them all.
QList<int> unsuppliedRegisters(const ConfigFile &file, const RegisterTables &current, const KnownRegisters &known);

// The write commands loading the file would send (without the closing
// ":SU#"): the file's values over the tables as they stand.
QStringList configurationWrites(const ConfigFile &file, const RegisterTables &current);

// A register whose value in the file differs from what RTable holds now.
struct RegisterChange
{
    int index = 0;
    int32_t current = 0;
    int32_t fromFile = 0;
    // False for registers the load takes into RTable but never sends: the
    // identity and read-only ones a "SaveAllNonvol" file marks "N".
    bool written = false;
};

// What loadConfiguration would change, in register order. Reads the file
// against link's tables as they stand (read the controller first) and writes
// nothing anywhere.
QList<RegisterChange> dryRun(const ConfigFile &file, const RegisterTables &current);
