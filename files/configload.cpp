/*
 * Loads a configuration file into the link's tables and starts the controller write, and offers
 * three previews of such a load that change nothing. The parse functions decide the outcome first.
 * startConfigurationWrite then applies the accepted values, copies RTable into RRecord, lets the
 * caller redraw from RRecord and queues WriteConfiguration, in that order. dryRun,
 * configurationWrites and unsuppliedRegisters read the same ConfigFile against the current tables.
 */
#include "files/configload.h"

#include "device/bulkroutines.h"
#include "device/knownregisters.h"
#include "device/regclass.h"
#include "link/devicelink.h"

namespace {

constexpr int kFirstWrittenIndex = 2; // WriteConfiguration never sends 00 and 01

} // namespace

ConfigFile startConfigurationWrite(
    DeviceLink &link, const ConfigFile &file, const std::function<void()> &showCommsSettings)
{
    // A refused file is handed back as it is: link.tables stays untouched and nothing is queued,
    // so the caller reads the reason from error and detail.
    if (!file.ok())
        return file;
    applyConfigFile(file, link.tables);
    // The copy must follow the apply and come before the callback, because the comms frame is
    // drawn from RRecord and would otherwise show the values from before the load.
    link.tables.copyTableToRecord();
    if (showCommsSettings)
        showCommsSettings();
    WriteConfiguration(link);
    return file;
}

ConfigFile loadConfiguration(DeviceLink &link, QByteArrayView contents, const std::function<void()> &showCommsSettings)
{
    return startConfigurationWrite(link, parseConfigFile(contents, link.tables), showCommsSettings);
}

ConfigFile loadConfigurationFile(DeviceLink &link, const QString &path, const std::function<void()> &showCommsSettings)
{
    return startConfigurationWrite(link, loadConfigFile(path, link.tables), showCommsSettings);
}

QList<RegisterChange> dryRun(const ConfigFile &file, const RegisterTables &current)
{
    QList<RegisterChange> changes;
    if (!file.ok())
        return changes;
    // The device type decides what is sent, and it is the one in RTable 0 after
    // the load: a file may only carry the controller's own register 0.
    const uint8_t type = current.deviceType();
    // Example: the file sets register 40 to 7 and RTable[40] holds 3, giving {40, 3, 7,
    // isConfigRegister(type, 40)}. Had RTable[40] also held 7, or had the file no N line for 40,
    // no change would be listed.
    for (int i = 0; i < int(file.values.size()); ++i) {
        if (!file.values[i] || *file.values[i] == current.RTable[i])
            continue;
        changes << RegisterChange {
            i, current.RTable[i], *file.values[i], i >= kFirstWrittenIndex && isConfigRegister(type, i)};
    }
    return changes;
}

QStringList configurationWrites(const ConfigFile &file, const RegisterTables &current)
{
    if (!file.ok())
        return {};
    // The write list is built from a copy, so current is never altered; the copy holds the file's
    // values over everything else as the load would leave RTable.
    RegisterTables after = current;
    applyConfigFile(file, after);
    return ConfigurationWrites(after);
}

QList<int> unsuppliedRegisters(const ConfigFile &file, const RegisterTables &current, const KnownRegisters &known)
{
    QList<int> unsupplied;
    if (!file.ok())
        return unsupplied;
    const uint8_t type = current.deviceType();
    // The loop starts at 2, as the identity registers are never sent. A register is listed only
    // when all three hold: it is written for this device type, the file has no N value for it and
    // known does not know it.
    for (int i = kFirstWrittenIndex; i < int(file.values.size()); ++i) {
        if (isConfigRegister(type, i) && !file.values[i] && !known.isKnown(i))
            unsupplied << i;
    }
    return unsupplied;
}
