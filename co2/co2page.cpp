#include "co2/co2page.h"

#include "app/waitloop.h"
#include "co2/co2protocol.h"
#include "files/journal.h"
#include "link/devicelink.h"

#include <QCoreApplication>

using namespace co2;

namespace {

constexpr int16_t kLastReadStep = 16;
constexpr int16_t kLastWriteStep = 2;

// The read sequence's command for each step 0..16; empty steps send nothing
// and give the replies time. "p 05" comes before "p 03": the raw interval
// must be on the page when the initial interval's reply is converted.
QString readStepCommand(int step)
{
    switch (step) {
    case 0:
        return modeCommand(false);
    case 1:
        return readFilterCommand();
    case 2:
        return readParamCommand(kProportion);
    case 3:
        return readParamCommand(kAmbientHigh);
    case 4:
        return readParamCommand(kIntervalHigh);
    case 5:
        return readParamCommand(kInitialIntervalHigh);
    case 6:
        return readParamCommand(kAutoCalStatus);
    case 7:
        return readParamCommand(kConcentrationHigh);
    case 8:
        return readParamCommand(kAmbientHigh);
    case 9:
        return readParamCommand(kHiddenPairHigh);
    case 13:
        return readMemoryCommand(kMemoryReadInSequence);
    case 14:
        return infoCommand('@');
    case 15:
        return infoCommand('*');
    case kLastReadStep:
        return modeCommand(true);
    default: // 10, 11, 12
        return {};
    }
}

} // namespace

Co2Page::Co2Page(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_passThrough(link)
{
    m_readTimer.setInterval(kStepInterval);
    m_writeTimer.setInterval(kStepInterval);
    connect(&m_readTimer, &QTimer::timeout, this, &Co2Page::readTick);
    connect(&m_writeTimer, &QTimer::timeout, this, &Co2Page::writeTick);
    connect(&m_passThrough, &Co2PassThrough::updated, this, &Co2Page::apply);
    connect(&m_passThrough, &Co2PassThrough::lineReceived, this, &Co2Page::afterSensorLine);
    connect(&m_passThrough, &Co2PassThrough::lost, this, &Co2Page::onLost);
    m_pairWaitTimer.setSingleShot(true);
    m_pairWaitTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait early
    m_pairWaitTimer.setInterval(kPairWait);
    connect(&m_pairWaitTimer, &QTimer::timeout, this, &Co2Page::pairWaitExpired);
    // Controller commands would go to the sensor while the pass-through is
    // on: every sequence (page reads, Read/Write, files, wizards) and every
    // single command leaves it first.
    connect(&link, &DeviceLink::sequenceStarted, this, &Co2Page::leaveForController);
    connect(&link, &DeviceLink::aboutToSendInPassThrough, this, &Co2Page::leaveForController);
}

void Co2Page::setRealTimers(bool on)
{
    m_realTimers = on;
    setTimer(m_readTimer, readRunning());
    setTimer(m_writeTimer, writeRunning());
}

void Co2Page::setTimer(QTimer &timer, bool running)
{
    if (running && m_realTimers)
        timer.start();
    else
        timer.stop();
}

void Co2Page::enter()
{
    m_passThrough.Co2EnterMode();
    emit activeChanged(active());
    if (active())
        Co2StartRead();
}

void Co2Page::stopSequences()
{
    Co2ReadStep = kStepIdle;
    Co2WriteStep = kStepIdle;
    setTimer(m_readTimer, false);
    setTimer(m_writeTimer, false);
    // A write still queued never went out: nothing of it is in the sensor.
    if (m_queuedPair)
        m_passThrough.parser().forgetWrite(m_queuedPair->highAddress);
    m_queuedPair.reset();
}

// Sequences still running would go on writing sensor commands to a
// controller that is no longer passing them through.
void Co2Page::leave(Co2PassThrough::Leave when)
{
    if (startLeave(when))
        return;
    // A wait of its own in a command run side by side with others (a fiber),
    // a local event loop otherwise.
    WaitLoop loop;
    connect(this, &Co2Page::left, &loop, &WaitLoop::quit);
    loop.exec();
}

bool Co2Page::startLeave(Co2PassThrough::Leave when)
{
    if (when == Co2PassThrough::Leave::Always)
        m_leaveWhen = when;
    if (m_leaving)
        return false;
    stopSequences();
    if (!m_openPairs.empty() && active()) {
        m_leaving = true;
        m_pairWaitTimer.start();
        return false;
    }
    finishLeave();
    return true;
}

void Co2Page::pairWaitExpired()
{
    if (!m_leaving)
        return;
    // No echo: the high byte may or may not be in the sensor. The old one
    // written back leaves the old value whole either way; without it, the
    // new value is written whole.
    for (const auto &[high, pair] : m_openPairs) {
        if (pair.oldHigh) {
            m_passThrough.Co2Send(writeParamCommand(high, *pair.oldHigh));
        } else {
            m_passThrough.Co2Send(writeParamCommand(high, pair.highByte));
            m_passThrough.Co2Send(writeParamCommand(high + 1, pair.lowByte));
        }
    }
    finishLeave();
}

void Co2Page::finishLeave()
{
    m_pairWaitTimer.stop();
    m_leaving = false;
    m_openPairs.clear();
    m_passThrough.parser().forgetWrites();
    const bool wasActive = active();
    m_passThrough.Co2LeaveMode(std::exchange(m_leaveWhen, Co2PassThrough::Leave::IfEntered));
    if (wasActive)
        emit activeChanged(false);
    emit left();
}

// The echo of a high byte made the parser send the low byte: that pair is
// whole again.
void Co2Page::afterSensorLine()
{
    for (auto it = m_openPairs.begin(); it != m_openPairs.end();) {
        if (m_passThrough.parser().pendingLowByte(it->first))
            ++it;
        else
            it = m_openPairs.erase(it);
    }
    if (m_leaving && m_openPairs.empty())
        finishLeave();
}

// The port went away: nothing can be finished or sent. The page stops and
// stays stopped until it is entered again.
void Co2Page::onLost()
{
    stopSequences();
    m_openPairs.clear();
    m_pairWaitTimer.stop();
    m_leaveWhen = Co2PassThrough::Leave::IfEntered;
    emit activeChanged(false);
    if (std::exchange(m_leaving, false))
        emit left();
}

void Co2Page::leaveForController()
{
    if (active() || m_passThrough.leaveOwed() || readRunning() || writeRunning())
        leave();
}

std::vector<int> Co2Page::openPairs() const
{
    std::vector<int> out;
    for (const auto &entry : m_openPairs)
        out.push_back(entry.first);
    return out;
}

void Co2Page::Co2StartRead()
{
    for (QString *field :
        {&m_fields.CO2Text1, &m_fields.CO2Text2, &m_fields.CO2Text8, &m_fields.CO2Text9, &m_fields.CO2Text6})
        field->clear();
    emit fieldsChanged();
    emit readStarted();
    Co2ReadStep = kReadStart;
    setTimer(m_readTimer, true);
}

void Co2Page::Co2QueueWrite(const QString &command)
{
    // A write queued and not yet sent is replaced by this one.
    if (m_queuedPair && Co2WriteStep >= 0 && Co2WriteStep <= 1)
        m_passThrough.parser().forgetWrite(m_queuedPair->highAddress);
    m_queuedPair.reset();
    Co2PendingCmd = command;
    Co2WriteStep = 0;
    setTimer(m_writeTimer, true);
}

void Co2Page::readTick()
{
    switch (Co2ReadStep) {
    case kStepIdle:
        setTimer(m_readTimer, false);
        return;
    case kReadStart:
        m_passThrough.parser().clearBuffer();
        Co2ReadStep = 0;
        return;
    default:
        break;
    }
    const QString command = readStepCommand(Co2ReadStep);
    if (!command.isEmpty())
        m_passThrough.Co2Send(command);
    if (Co2ReadStep < kLastReadStep) {
        ++Co2ReadStep;
        return;
    }
    Co2ReadStep = kStepIdle;
    setTimer(m_readTimer, false);
    emit readFinished();
}

void Co2Page::writeTick()
{
    switch (Co2WriteStep) {
    case 0:
        m_passThrough.Co2Send(modeCommand(false));
        break;
    case 1:
        if (m_passThrough.Co2Send(Co2PendingCmd) && m_queuedPair)
            m_openPairs[m_queuedPair->highAddress] = *m_queuedPair;
        m_queuedPair.reset();
        break;
    case kLastWriteStep:
        m_passThrough.Co2Send(modeCommand(true));
        Co2WriteStep = kStepIdle;
        journalSensorCommand(QStringLiteral("co2 set"), Co2PendingCmd);
        // The read-back of what was written.
        Co2StartRead();
        setTimer(m_writeTimer, false);
        emit writeFinished();
        return;
    default:
        setTimer(m_writeTimer, false);
        return;
    }
    ++Co2WriteStep;
}

Co2ButtonResult Co2Page::CO2Button_Click(int index, const Co2Fields &typed)
{
    if (index == UpdateAll) {
        // What was typed is not the sensor's: the fields keep only what the
        // sensor reported, and the read empties the ones it reads again. A
        // page that was left (a controller sequence, a lost port) is
        // entered again.
        if (active())
            Co2StartRead();
        else
            enter();
        return {active(), false, 0, {}};
    }
    // Nothing reaches the sensor from a page that was left.
    if (!active())
        return {};
    const QString level = m_fields.CO2ppmLabel;
    m_fields = typed;
    m_fields.CO2ppmLabel = level; // display only
    switch (index) {
    case WriteFilter: {
        // The filter goes out as the digits typed: the only text the
        // sensor's "A" takes, and nothing else can ride along to the sensor.
        const QString digits = m_fields.CO2Text1.trimmed();
        if (digits.isEmpty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return {};
        Co2QueueWrite(writeFilterCommand(digits));
        return {true, false, digits.toInt(), Co2PendingCmd};
    }
    case WriteAmbient:
        return queuePair(kAmbientHigh, nearestWithin(m_fields.CO2Text2, 0, kMaxPpm));
    case WriteInitialInterval: {
        const std::optional<Limited> raw = initialIntervalRaw(m_fields.CO2Text8, m_fields.CO2Text4);
        if (raw) {
            m_fields.CO2Text3 = QString::number(raw->value);
            emit fieldsChanged();
        }
        return queuePair(kInitialIntervalHigh, raw);
    }
    case WriteInterval: {
        const std::optional<Limited> raw = intervalRaw(m_fields.CO2Text9);
        if (raw) {
            m_fields.CO2Text4 = QString::number(raw->value);
            emit fieldsChanged();
        }
        return queuePair(kIntervalHigh, raw);
    }
    case WriteConcentration:
        return queuePair(kConcentrationHigh, nearestWithin(m_fields.CO2Text6, 0, kMaxPpm));
    case WriteStatus:
        if (m_fields.CO2Combo1 != 0 && m_fields.CO2Combo1 != 1)
            return {};
        return queueByte(kAutoCalStatus, Limited {m_fields.CO2Combo1, false});
    case WriteProportion:
        return queueByte(kProportion, nearestWithin(m_fields.CO2Text10, kMinProportion, kMaxProportion));
    case WriteThreshold:
        return queuePair(kThresholdHigh, nearestWithin(m_fields.CO2Text11, 0, kMaxThreshold));
    case CommandMode:
        return sendNow(modeCommand(false));
    case StreamMode:
        return sendNow(modeCommand(true));
    case Calibrate:
        journalSensorCommand(QStringLiteral("co2 calibrate"), calibrateCommand());
        return sendNow(calibrateCommand());
    default:
        return {};
    }
}

Co2ButtonResult Co2Page::queueByte(int address, std::optional<Limited> value)
{
    if (!value)
        return {};
    Co2QueueWrite(writeParamCommand(address, value->value));
    return {true, value->limited, value->value, Co2PendingCmd};
}

// Only the high byte is in the command; the parser sends the low byte when
// the sensor echoes the high one.
Co2ButtonResult Co2Page::queuePair(int highAddress, std::optional<Limited> value)
{
    if (!value)
        return {};
    Co2QueueWrite(writeParamCommand(highAddress, highByte(value->value)));
    m_passThrough.parser().expectWrite(highAddress, lowByte(value->value));
    const std::optional<int> old = m_passThrough.parser().reportedPair(highAddress);
    m_queuedPair = PairWrite {highAddress, highByte(value->value), lowByte(value->value),
        old ? std::optional<int>(highByte(*old)) : std::nullopt};
    return {true, value->limited, value->value, Co2PendingCmd};
}

// The sensor sends no reply of its own to a setting: what it holds shows in
// the read that follows, so the journal records the command as sent.
void Co2Page::journalSensorCommand(const QString &job, const QString &command)
{
    JournalEntry entry = journalEntryFor(m_link, job);
    entry.message = QCoreApplication::translate("Co2Page", "Sent to the CO2 sensor: %1").arg(command.trimmed());
    recordInJournal(entry);
}

Co2ButtonResult Co2Page::sendNow(const QString &command)
{
    m_passThrough.Co2Send(command);
    return {true, false, 0, command};
}

void Co2Page::apply(const Update &update)
{
    const auto number = [](int v) { return QString::number(v); };
    switch (update.field) {
    case Field::Level:
        m_fields.CO2ppmLabel = number(update.value);
        break;
    case Field::Filter:
        m_fields.CO2Text1 = number(update.value);
        break;
    case Field::InitialInterval:
        m_fields.CO2Text3 = number(update.value);
        m_fields.CO2Text8 = number(initialDaysOf(update.value, m_fields.CO2Text4));
        break;
    case Field::Interval:
        m_fields.CO2Text4 = number(update.value);
        m_fields.CO2Text9 = number(daysOf(update.value));
        break;
    case Field::AutoCalStatus:
        m_fields.CO2Combo1 = autoCalEnabled(update.value) ? 1 : 0;
        break;
    case Field::Concentration:
        m_fields.CO2Text6 = number(update.value);
        break;
    case Field::Ambient:
        m_fields.CO2Text2 = number(update.value);
        break;
    case Field::Proportion:
        m_fields.CO2Text10 = number(update.value);
        break;
    case Field::Threshold:
        m_fields.CO2Text11 = number(update.value);
        break;
    }
    emit fieldsChanged();
}
