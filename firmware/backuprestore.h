#pragma once

#include "files/restoreplan.h"
#include "firmware/configrestore.h"
#include "link/replytracker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>

class DeviceLink;

// What a restore did, for the window, the command line and the journal of
// jobs that changed a controller.
struct RestoreOutcome
{
    enum class Failure {
        None,
        Refused, // the files cannot serve, or they are another unit's
        Declined, // the user did not confirm; nothing was written
        ReadIncomplete, // registers did not answer the read; nothing was written
        WriteUnconfirmed, // a write went unconfirmed; stopped there, nothing stored
        NoAnswerAfterRestart, // the controller did not answer after ":SR#"
        NotVerified, // the read-back differs from what was written
    };

    QString configPath;
    QString logoPath;
    bool otherUnit = false;
    QList<int> registersWritten; // confirmed by the controller
    int logoEntriesWritten = 0; // confirmed by the controller
    bool stored = false; // ":SP#" confirmed
    Failure failure = Failure::None;
    QString detail; // sentences for the user; empty on success
    QList<int> silentRegisters; // the read found these silent
    QList<int> differingRegisters; // read back other than written, or silent
    QList<int> differingLogo;

    bool ok() const { return failure == Failure::None; }
};

// Writes a saved configuration (and optionally a logo) back into the
// controller: the controller is read first (every register must answer),
// the plan says what changes and whether the file is this unit's, and after
// confirm() the firmware wizard's own restore (ConfigRestore: the registers,
// the logo, ":SP#", ":SR#", then everything written read back and compared)
// runs with the plan's registers, stopping at the first write the controller
// does not confirm, without ":SP#".
//
// A step machine driven by tick() every kTickInterval on top of the link's
// command queue. ConfigRestore keeps its own pace (its pauses after the logo,
// ":SP#" and ":SR#" are counted in its 1000 ms ticks); it is ticked at that
// interval, and at once when the sequence it waits for has ended.
class BackupRestore : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kTickInterval = std::chrono::milliseconds(20);
    static constexpr auto kRestoreInterval = std::chrono::milliseconds(1000);
    // A read that goes unanswered this many times in a row is given up: the
    // controller is gone, and waiting for every remaining register would
    // take a minute.
    static constexpr int kGiveUpAfterSilent = 16;

    enum Step : int16_t {
        kIdle = 0,
        kRead = 1,
        kAwaitConfirmation = 2,
        kRestoring = 3,
        kFinished = -2,
        kFailed = -1,
    };

    explicit BackupRestore(DeviceLink &link, QObject *parent = nullptr);

    // Starts with reading the controller. The source's fault, if any, is
    // reported as the plan's refusal once the controller has been read.
    void start(const RestoreSource &source, bool otherUnit = false);
    // While waiting for confirmation: plans again (the window's "The backup
    // is from another unit" box).
    void setOtherUnit(bool otherUnit);
    // Goes ahead with the plan; false (and nothing happens) unless a plan
    // that is not refused waits for it.
    bool confirm();
    // Before the first write: ends the job, nothing written. Later: stops
    // the running sequence where it stands.
    void cancel();

    void tick();
    void startTimer();
    void stopTimer();
    // Benchmarks shorten ConfigRestore's 1000 ms ticks (and so its pauses).
    void setRestoreInterval(std::chrono::milliseconds interval) { m_restoreInterval = interval; }

    int16_t step() const { return m_step; }
    // The restore's own step while kRestoring (ConfigRestore's numbers).
    int16_t restoreStep() const { return m_restore.step(); }
    bool isBusy() const { return m_step == kRead || m_step == kAwaitConfirmation || m_step == kRestoring; }
    const RestorePlan &plan() const { return m_plan; }
    const RestoreOutcome &outcome() const { return m_outcome; }
    // Share of the writes and read-back done, 0..1.
    double progress() const { return m_step == kFinished ? 1.0 : m_restore.progress(); }
    // What the job does now, for a label.
    QString stepText() const;

signals:
    void stepChanged(int16_t step);
    // The controller has been read and the plan waits for confirm().
    void planReady();
    void finished(bool ok);

private:
    void setStep(Step step);
    void stepRead();
    void stepRestoring();
    bool restoreWaitsOnEndedSequence() const;
    void restoreEnded();
    void fail(RestoreOutcome::Failure failure, const QString &detail);
    void journal() const;

    DeviceLink &m_link;
    ConfigRestore m_restore;
    ReplyTracker m_tracker;
    RestoreSource m_source;
    RestorePlan m_plan;
    RestoreOutcome m_outcome;
    Step m_step = kIdle;
    bool m_started = false; // the read was loaded
    int m_silentInRow = 0;
    bool m_gaveUp = false;
    std::chrono::milliseconds m_restoreInterval = kRestoreInterval;
    std::chrono::milliseconds m_sinceRestoreTick {0};
    QTimer m_timer;
};
