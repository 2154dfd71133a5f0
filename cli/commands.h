#pragma once

#include <QString>
#include <QStringList>

class CliSession;

// One function per command of kalvenor-cli; each returns the exit code and
// has said on standard error whatever went wrong.

int runPorts();
int runSend(CliSession &session, const QStringList &commands);

enum class RegisterSet { Ram, Flash }; // read-all: R, read-flash: N
int runReadTable(CliSession &session, RegisterSet set);

int runIdentify(CliSession &session);
int runSave(CliSession &session, const QString &path, bool allNonvol);
struct LoadOptions
{
    bool dryRun = false;
    bool allowUnread = false; // write registers neither the file nor the controller supplied
};
int runLoad(CliSession &session, const QString &path, const LoadOptions &options);
// co2 show | co2 set NAME VALUE | co2 calibrate; yes: calibrate without asking.
int runCo2(CliSession &session, const QStringList &operands, bool yes);
int runDiag(CliSession &session);
// intervalMs from one pass's start to the next; count 0: until stopped.
int runWatch(CliSession &session, int count, int intervalMs);

// Device profiles: the list needs no port; a change runs the same wizard as
// the window.
int runProfiles(const QString &path);
struct ProfileRequest
{
    QString path;
    int number = 0;
    bool allowMissing = false; // write zero for a missing key, as the prompt's OK does
    bool noBackup = false;
};
int runProfile(CliSession &session, const ProfileRequest &request);

struct RestoreOptions
{
    QString config; // the configuration file (*.cfg)
    QString logo; // the logo file (*.lgo); empty: the logo is not written
    bool yes = false; // write without asking
    bool otherUnit = false; // the backup is from another unit
};
// Reads and checks the files before the port is opened: exit code 2 when
// they cannot serve.
int checkRestoreArguments(const RestoreOptions &options);
int runRestore(CliSession &session, const RestoreOptions &options);

struct FirmwareOptions
{
    QString image;
    bool noLogo = false;
    bool yes = false;
    // A controller an earlier update left in its boot loader: flash it and
    // write this backup (and logo) back.
    QString resume;
    QString resumeLogo;
};
// Checks the image before the port is opened: exit code 2 when refused.
int checkFirmwareArguments(const FirmwareOptions &options);
int runFirmware(CliSession &session, const FirmwareOptions &options);

// Configuration files by register name. diff compares two files (no port),
// or with `session` the file (first) with the controller (second), read as a
// load reads it; all lists equal registers too. show prints one file.
int runDiffFiles(const QString &first, const QString &second, bool all);
int runDiffController(CliSession &session, const QString &path, bool all);
int runShow(const QString &path);
// The commissioning journal, read without a port.
struct JournalQuery
{
    QString serial; // only this controller
    QString since; // a date or a time, as parseJournalDate takes it
    bool json = false; // one JSON object a line instead of the table
};
int runJournal(const JournalQuery &query);
