#pragma once

#include "co2/co2parser.h"
#include "co2/co2passthrough.h"
#include "co2/co2values.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class DeviceLink;

// The texts of the CO2 page's controls, by the window's control names.
struct Co2Fields
{
    static inline const QString kNoLevel = QStringLiteral("----");

    QString CO2ppmLabel = kNoLevel; // the current level, display only
    QString CO2Text1; // filter
    QString CO2Text2; // ambient concentration, ppm
    QString CO2Text3; // initial interval, raw (hidden)
    QString CO2Text4; // interval, raw (hidden)
    QString CO2Text6; // automatic calibration concentration, ppm
    QString CO2Text8; // initial interval, days
    QString CO2Text9; // interval, days
    QString CO2Text10; // proportion (hidden)
    QString CO2Text11; // threshold, ppm (hidden)
    int CO2Combo1 = -1; // status list: 0 "Disabled", 1 "Enabled", -1 nothing chosen

    bool operator==(const Co2Fields &) const = default;
};

// What a button click did.
struct Co2ButtonResult
{
    bool acted = false; // false: not a number, nothing chosen, or no such button
    bool limited = false; // the typed number was brought into its range
    int value = 0; // the value written
    QString command; // the command queued or sent, with its CR LF
};

// The CO2 page without its widgets: the pass-through, the fields, the
// buttons and the page's two step machines. The read sequence ("K 0", the
// reads, "K 1") and the write sequence ("K 0", the pending command, "K 1",
// then the read again) each take one step per tick of their own 100 ms
// timer; the two are independent, so a write may start while a read runs.
// The sensor's replies arrive between the steps and fill the fields.
//
// A 16-bit value goes out as two writes: the page's write of the high byte,
// and the parser's write of the low byte when the sensor echoes the high
// one. Between the two the sensor holds a mix of old and new. Leaving the
// pass-through therefore first finishes such a pair: it waits up to
// pairWait() for the echo (and so the low byte), and when none comes it
// writes the old high byte back (or, with no old value known, both bytes
// of the new one); only then "K 1" and "!".
//
// Driven by explicit calls: readTick() and writeTick() are the timers'
// steps, so tests step the sequences without real time; the programs let
// real timers call them (setRealTimers). startLeave() and pairWaitExpired()
// are the leave's steps; leave() runs the event loop until they are done.
class Co2Page : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kStepInterval = std::chrono::milliseconds(100);
    // How long a leave waits for the echo of a high byte already sent.
    static constexpr auto kPairWait = std::chrono::milliseconds(1000);

    // Sequence steps outside a run.
    static constexpr int16_t kStepIdle = -1;
    static constexpr int16_t kReadStart = -2;

    // The CO2Button control array.
    enum Button : int {
        UpdateAll = 0,
        WriteFilter = 1,
        WriteProportion = 2,
        WriteAmbient = 3,
        WriteThreshold = 4,
        WriteInitialInterval = 5,
        WriteInterval = 7,
        WriteStatus = 10,
        CommandMode = 12,
        StreamMode = 13,
        WriteConcentration = 15,
        Calibrate = 20,
    };

    explicit Co2Page(DeviceLink &link, QObject *parent = nullptr);

    // Lets 100 ms timers drive the sequences (the window, the command line).
    void setRealTimers(bool on);

    // Navigation's hooks: showing the page turns the pass-through on and
    // reads everything; leaving it ends both sequences and, once a value
    // whose high byte is out is whole again, the pass-through. leave()
    // returns when the pass-through is left (at most pairWait() later).
    // With Leave::Always the leave goes out whenever the port is open.
    void enter();
    void leave(Co2PassThrough::Leave when = Co2PassThrough::Leave::IfEntered);
    // The leave's first step: true when the pass-through is left at once;
    // false while a pair waits for its echo (left() follows).
    bool startLeave(Co2PassThrough::Leave when = Co2PassThrough::Leave::IfEntered);
    // The wait for the echo is over: the pairs still open are put back whole,
    // then the pass-through is left.
    void pairWaitExpired();
    bool leaving() const { return m_leaving; }
    void setPairWait(std::chrono::milliseconds wait) { m_pairWaitTimer.setInterval(wait); }
    std::chrono::milliseconds pairWait() const { return m_pairWaitTimer.intervalAsDuration(); }
    // Whether sensor commands go out: the page was entered and has not been
    // left since (by the page, a controller sequence or a lost port).
    bool active() const { return m_passThrough.Co2PassThroughOn(); }
    // High addresses of the pairs whose high byte is out and whose echo has
    // not come back.
    std::vector<int> openPairs() const;

    void Co2StartRead();
    void Co2QueueWrite(const QString &command);
    // typed: the controls as the user left them; the page takes them over.
    Co2ButtonResult CO2Button_Click(int index, const Co2Fields &typed);
    Co2ButtonResult CO2Button_Click(int index) { return CO2Button_Click(index, m_fields); }

    void readTick();
    void writeTick();
    bool readRunning() const { return Co2ReadStep != kStepIdle; }
    bool writeRunning() const { return Co2WriteStep != kStepIdle; }

    const Co2Fields &fields() const { return m_fields; }
    Co2PassThrough &passThrough() { return m_passThrough; }

    int16_t Co2ReadStep = kStepIdle;
    int16_t Co2WriteStep = kStepIdle;
    QString Co2PendingCmd;

signals:
    void fieldsChanged();
    // The read sequence sent its last step ("K 1").
    void readFinished();
    // The write sequence ended and started the read again.
    void writeFinished();
    // Co2StartRead emptied the fields: a view shows every field anew.
    void readStarted();
    // The pass-through went on or off (the page entered, left, or its port
    // lost); the page's buttons act only while it is on.
    void activeChanged(bool active);
    // A leave has finished.
    void left();

private:
    void apply(const co2::Update &update);
    Co2ButtonResult queueByte(int address, std::optional<co2::Limited> value);
    Co2ButtonResult queuePair(int highAddress, std::optional<co2::Limited> value);
    Co2ButtonResult sendNow(const QString &command);
    void journalSensorCommand(const QString &job, const QString &command);
    void setTimer(QTimer &timer, bool running);
    void stopSequences();
    void finishLeave();
    void afterSensorLine();
    void onLost();
    // A controller command sequence is about to start on the link.
    void leaveForController();

    // A pair write whose high byte is queued or out: its bytes, and the
    // high byte the sensor held before (when it reported the pair).
    struct PairWrite
    {
        int highAddress = 0;
        int highByte = 0;
        int lowByte = 0;
        std::optional<int> oldHigh;
    };

    DeviceLink &m_link;
    Co2PassThrough m_passThrough;
    Co2Fields m_fields;
    QTimer m_readTimer;
    QTimer m_writeTimer;
    QTimer m_pairWaitTimer;
    bool m_realTimers = false;
    std::optional<PairWrite> m_queuedPair; // Co2PendingCmd's pair, not sent yet
    std::map<int, PairWrite> m_openPairs; // high byte sent, echo awaited
    bool m_leaving = false;
    Co2PassThrough::Leave m_leaveWhen = Co2PassThrough::Leave::IfEntered;
};
