#pragma once

#include <QString>
#include <QStringList>

// The command lines of the flashing tool bossac. The port option names the
// system port as the tool opens it ("-pttyUSB0", "-p/dev/pts/3": bossac puts
// "/dev/" before a name without a leading slash), and serial mode is forced
// with "-U0": bossac would otherwise take a name containing ttyUSB or ttyACM
// for a native USB port and talk to it the wrong way.

inline const QString kBossacProgram = QStringLiteral("bossac");
inline const QString kForceSerial = QStringLiteral("-U0");

// What to tell the user when bossac cannot be started.
QString bossacMissingText();

struct FlashCommandLine
{
    QString program;
    QStringList arguments;
    // The line as a person would type it (arguments with spaces quoted), for
    // the log and the window.
    QString text() const;
};

// "bossac -u -U0 -p<port>": unlocks every flash region first.
FlashCommandLine unlockCommand(const QString &port);
// "bossac -e -w -b -v -U0 -p<port> <image>": erase, write, boot from flash,
// verify.
FlashCommandLine flashCommand(const QString &port, const QString &image);

// A command line typed by the user, split into program and arguments as a
// shell would split words and quotes, without running a shell. Empty program
// for an empty line.
FlashCommandLine splitCommandLine(const QString &line);

// The low-level flash window's options; the defaults are its check boxes' defaults.
struct FlashOptions
{
    enum LockState { Unchecked = 0, Checked = 1, Greyed = 2 };
    bool erase = true;
    bool verify = true;
    bool boot = true;
    bool brownoutDetect = false;
    bool brownoutReset = false;
    LockState lock = Unchecked;
    bool security = false;
    // The separate unlock run goes before the command only while "Lock" is
    // cleared: a greyed box counts as checked.
    bool unlockFirst() const { return lock == Unchecked; }
};

// "bossac -w -e -u -b -v -U0 -pttyUSB0 "image.bin"": the options in their
// fixed order, each with its trailing space, the port, then the file name in
// double quotes as it stands.
QString BuildCommand(const FlashOptions &options, const QString &port, const QString &fileName);
