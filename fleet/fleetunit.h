#pragma once

#include <QString>
#include <QStringList>

// One port of a run on many controllers: who answered there and how the
// command ended. The identity fields are empty until the controller has
// been read.
struct FleetUnit
{
    static constexpr int kRunning = -1;

    QString port;
    QString serial; // as the identity line shows it: "A-291"
    QString product; // "KALVENOR 700"
    QString firmware; // "3.05", before a firmware update
    QString firmwareAfter; // after a firmware update; empty for other commands
    QString command;
    int exitCode = kRunning;
    double seconds = 0;
    QStringList files; // written or read, as the command used them
    QStringList messages; // what the command said went wrong, in order
    QString progress; // the activity and its percentage while it runs

    int percent = 0; // of the running sequence

    bool finished() const { return exitCode != kRunning; }
    // What a failure leaves as the reason: the last lines the command said
    // (it says what went wrong, then what that means for the controller);
    // empty when it succeeded.
    QStringList reasons() const;
    // The first of those reasons, else "ok" or "running".
    QString outcome() const;
};
