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
int runLoad(CliSession &session, const QString &path, bool dryRun);
// co2 show | co2 set NAME VALUE | co2 calibrate; yes: calibrate without asking.
int runCo2(CliSession &session, const QStringList &operands, bool yes);
int runDiag(CliSession &session);
// intervalMs from one pass's start to the next; count 0: until stopped.
int runWatch(CliSession &session, int count, int intervalMs);
