#pragma once

#include <QString>
#include <QStringList>

// The command line of kalvenor-cli after parsing:
// kalvenor-cli [--port PORT] [--log FILE] COMMAND [ARGS]
struct CliArgs
{
    bool help = false;
    QString port; // empty: the port the window last used
    QString logFile;
    QString command;
    QStringList operands;
    bool allNonvol = false; // save --all-nonvol
    bool dryRun = false; // load --dry-run
    bool noLogo = false; // firmware --no-logo
    bool yes = false; // co2 calibrate --yes, firmware --yes
    int count = 0; // watch --count: rows to print; 0 until stopped
    int intervalMs = 1000; // watch --interval: from one pass's start to the next
    bool countGiven = false;
    bool intervalGiven = false;
    bool allowMissing = false; // profile --allow-missing
    bool noBackup = false; // profile --no-backup
    bool allowUnread = false; // load --allow-unread
};

struct CliParse
{
    CliArgs args;
    QString error; // one line for the user; empty when the line is good
    bool ok() const { return error.isEmpty(); }
};

// arguments without the program name. Checks everything that can be checked
// without the controller, so a typing error never reaches the line.
CliParse parseCliArgs(const QStringList &arguments);

// A command text as `send` takes it: ":" ... "#", printable ASCII, exactly one
// "#" at the end. Empty when good, else why not.
QString checkCommandText(const QString &command);
