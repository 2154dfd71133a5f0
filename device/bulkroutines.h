#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

class DeviceLink;
class KnownRegisters;
struct RegisterTables;

// Whole-register-set sequences. Each loads the link's command queue and sends
// the first command; the link's cycle sends the rest, one after each reply or
// time-out. A routine returns while its sequence runs: a caller that needs the
// result waits until the link is no longer running (QueuePos -1 after a
// reply, -2 when the last command timed out). A running sequence is cut off.

// L 00..7F into LTable.
void ReadLogo(DeviceLink &link);
// LTable 00..7F back to the controller.
void WriteLogo(DeviceLink &link);
// R 00..FF into RTable, then U 05.
void ReadAllRam(DeviceLink &link);
// N 00..FF into NTable, then U 05.
void ReadAllFlash(DeviceLink &link);
// RTable 01..FF to the controller. Register 00 (the device type) is never
// written: the sequence starts at queue entry 1.
void WriteAllCnf(DeviceLink &link);
// Every configuration ("N") register from 02 up, as RTable holds it, then
// ":SU#" so the controller stores and applies them. A device type the tool
// does not know gets only ":SU#". The sequence stops at the first write the
// controller does not confirm, without ":SU#" (as does MainWrite).
void WriteConfiguration(DeviceLink &link);
// The write commands WriteConfiguration sends for these tables, without
// the closing ":SU#".
QStringList ConfigurationWrites(const RegisterTables &tables);
// ":SP#": the controller copies its running configuration to its flash.
void ProfileToFlash(DeviceLink &link);
// The main "Write" button. The caller has put the comms frame into RRecord
// (ReadCommsSettings); the typed record is copied back over RTable 0..56 and
// the configuration is written, as WriteConfiguration does, but only for the
// registers the controller has reported or that were edited through RRecord:
// a register never read holds 0, not the controller's setting.
void MainWrite(DeviceLink &link, const KnownRegisters &known);

// A logo definition file (*.lgo): one logo write per line, ":L" + index
// 00..7F + eight upper-case hex digits + "#". Only the first kMaxLogoLines
// lines are used. Anything else in those lines refuses the whole file: a
// stray command here could reset the controller or restore its defaults.
struct LogoFile
{
    static constexpr int kMaxLogoLines = 128;

    QStringList commands; // the lines to send, empty when refused
    int errorLine = 0; // 1-based line of the fault, 0 when none
    QString error; // a sentence for the user; empty when accepted
    bool ok() const { return error.isEmpty(); }
};

LogoFile parseLogoFile(QByteArrayView contents);

// Reads and checks the file; only an accepted file is sent (queue count = the
// number of lines used). Nothing is sent otherwise, and the result says why.
LogoFile LoadLogoFile(DeviceLink &link, const QString &path);
