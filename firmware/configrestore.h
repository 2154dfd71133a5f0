#pragma once

#include "firmware/readback.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class DeviceLink;

// What to write back into a running controller.
struct RestoreData
{
    RegisterValues registers {};
    // The registers written and compared, ascending. Empty means 01..FF, the
    // register write-all (register 00, the device type, is never written).
    QList<int> indexes;
    std::optional<RegisterValues> logo; // nothing: the logo is not written
    // Stop at the first write the controller does not confirm, without
    // ":SP#": a half-written configuration is not made the stored one. Off,
    // the writes go on and the read-back names what was lost.
    bool stopAtUnconfirmedWrite = false;
};

// Writes a saved configuration and logo back into a running controller, has
// it store them (":SP#") and restart (":SR#"), waits for it to answer again
// and reads back everything written to compare: the firmware wizard's steps
// 700 to 11 and its read-back, on their own so that restoring a backup runs
// the same steps.
//
// A step machine in step(), one step per tick(), at the wizard's 1000 ms
// interval (the countdowns are in ticks). The step numbers are the wizard's.
class ConfigRestore : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWriteDelayTicks = 5; // after the logo and after ":SP#"
    static constexpr int kRestartTicks = 5; // ":R01#" on the 6th tick after ":SR#"
    static constexpr int kAnswerTicks = 10; // for the answer to ":R01#"

    enum Step : int16_t {
        kIdle = 0,
        kWriteRegisters = 700,
        kWriteLogo = 701,
        kLogoDelay = 702,
        kStore = 8,
        kStoreDelay = 801,
        kRestart = 9,
        kAwaitRestart = 10,
        kCheckAnswer = 11,
        kVerify = 12,
        kFailed = -1,
        kVerified = -2,
    };

    enum class Failure {
        None,
        WriteUnconfirmed, // a write went unanswered (stopAtUnconfirmedWrite): nothing stored
        NoAnswer, // the controller did not answer after its restart
        Differs, // the read-back differs from what was written
    };

    explicit ConfigRestore(DeviceLink &link, QObject *parent = nullptr);

    // Runs step 700: the registers go into RTable and the write-all starts.
    void start(const RestoreData &data);
    void tick();

    int16_t step() const { return m_step; }
    bool running() const { return m_step > 0; }
    Failure failure() const { return m_failure; }
    // The registers written and compared (01..FF unless given).
    const QList<int> &indexes() const { return m_indexes; }
    QList<int> differingRegisters() const { return m_readBack.differingRegisters(); }
    QList<int> differingLogo() const { return m_readBack.differingLogo(); }
    // What went wrong, in sentences; empty while running or verified.
    QString report() const;
    // Share of the work done, 0..1; 1 only once verified.
    double progress() const;

signals:
    void stepChanged(int16_t step);

private:
    void stepWriteRegisters();
    void stepWriteLogo();
    void stepStore();
    void stepRestart();
    void stepAwaitRestart();
    void stepCheckAnswer();
    void stepVerify();
    void sendSingle(const QString &command);
    bool queueEnded() const;
    bool writesFailed() const;
    void fail(Failure failure);
    void setStep(int16_t step);

    DeviceLink &m_link;
    ReadBack m_readBack;
    RestoreData m_data;
    QList<int> m_indexes;
    int16_t m_step = kIdle;
    int m_tickCount = 0;
    int m_delayCount = 0;
    Failure m_failure = Failure::None;
    QString m_unconfirmed; // the write that went unanswered
};
