#pragma once

#include <QString>
#include <QStringList>

// The command line of kalvenor-cli after parsing:
// kalvenor-cli [--port PORT] [--log FILE] COMMAND [ARGS]
struct CliArgs
{
    bool help = false;
    QString port; // the first port given; empty: the port the window last used
    QStringList ports; // every --port and --ports value, in order
    bool allPorts = false; // --all-ports: every plug-in adapter
    QString report; // --report FILE.json|FILE.csv
    QString logFile;
    QString command;
    QStringList operands;
    bool allNonvol = false; // save --all-nonvol
    bool dryRun = false; // load --dry-run
    bool noLogo = false; // firmware --no-logo
    bool yes = false; // co2 calibrate --yes, firmware --yes, restore --yes
    QString logo; // restore --logo, firmware --logo (with --resume)
    bool otherUnit = false; // restore --other-unit
    QString resume; // firmware --resume: the backup for a controller left in its boot loader
    int count = 0; // watch --count: rows to print; 0 until stopped
    int intervalMs = 1000; // watch --interval: from one pass's start to the next
    bool countGiven = false;
    bool intervalGiven = false;
    bool allowMissing = false; // profile --allow-missing
    bool noBackup = false; // profile --no-backup
    bool allowUnread = false; // load --allow-unread
    bool all = false; // diff --all: equal registers too
    QString serial; // journal --serial
    QString since; // journal --since
    bool json = false; // journal --json

    // The command runs on several ports at once (each line prefixed with its
    // port, a summary at the end): more than one port, --all-ports, a report,
    // or a file argument that names one file per controller.
    bool onSeveralPorts() const;
    // The operand that names a file of the controller's, or -1.
    int fileOperand() const;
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
