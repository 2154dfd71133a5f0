/*
 * Reads, shows and writes the calibration page's registers: the analogue output intercepts and
 * gains in 10..17, five sensor trims in 1A..1E, the combofilter bytes in 1F and 20, and the screen
 * rate in D 0A. The free functions convert between RegisterTables and the page's plain values and
 * build the command lists. CalibrationPage sends those lists through the link and the navigation.
 * "Calibrate AOs" saves 10..17, sends ":SC#" and waits on a single-shot timer. It then queues a
 * read of 10..17 and keeps that sequence's number, so that only the end of this read produces
 * outputCalibrationRead.
 */
#include "device/calibration.h"

#include "device/diagformat.h"
#include "device/navigation.h"
#include "device/registermap.h"
#include "device/textnumber.h"
#include "link/codec.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <cmath>

namespace calibration {

namespace {

// The position in this list is the combo item: item 4 is 60 seconds.
constexpr std::array<int16_t, 7> kFilterSeconds = {0, 10, 20, 30, 60, 120, 240};
constexpr uint32_t kOutputsPresentMask = 0x3C000; // register 01 bits 14..17: AO1..AO4

// Combofilter rows by register byte: 1F bytes 0..3 are CO2, temperature,
// humidity, lux; 20 bytes 0..2 outside, floor, network.
struct FilterByte
{
    int reg;
    int byte;
    int row;
};
// Rows follow the order of CalibrationFields: register 1F byte 0 (CO2) goes to row 2, and byte 1
// (temperature) goes to row 0.
constexpr std::array<FilterByte, 7> kFilterBytes = {{
    {regmap::kFilters, 0, 2},
    {regmap::kFilters, 1, 0},
    {regmap::kFilters, 2, 1},
    {regmap::kFilters, 3, 3},
    {regmap::kMoreFilters, 0, 4},
    {regmap::kMoreFilters, 1, 5},
    {regmap::kMoreFilters, 2, 6},
}};

} // namespace

int16_t FilterSecondsToIndex(int16_t seconds)
{
    for (std::size_t i = 0; i < kFilterSeconds.size(); ++i) {
        if (kFilterSeconds[i] == seconds)
            return int16_t(i);
    }
    // Seconds that are not in the list, such as 45, show as item 0 ("None").
    return 0;
}

int16_t FilterIndexToSeconds(int16_t index)
{
    // An item out of range, including -1 for nothing selected, becomes 0 seconds.
    return index >= 0 && index < int16_t(kFilterSeconds.size()) ? kFilterSeconds[index] : 0;
}

QStringList filterCaptions()
{
    return {QStringLiteral("None"), QStringLiteral("10s"), QStringLiteral("20s"), QStringLiteral("30s"),
        QStringLiteral("60s"), QStringLiteral("120s"), QStringLiteral("240s")};
}

QStringList readCommands()
{
    // The list is ":S#", register 01, 10..17, 1A..20 and D 0A, which makes 18 commands, the count
    // ReadCalibration gives the queue.
    QStringList commands {QStringLiteral(":S#"), commands::MakeReadR(regmap::kProductConfig)};
    for (int i = regmap::aoIntercept(1); i <= regmap::aoGain(4); ++i)
        commands << commands::MakeReadR(i);
    for (int i = regmap::kSensorTrimFirst; i <= regmap::kMoreFilters; ++i)
        commands << commands::MakeReadR(i);
    commands << QStringLiteral(":D0A#");
    return commands;
}

CalibrationView ShowCalibration(RegisterTables &tables, const QLocale &locale)
{
    // The record is refreshed from RTable first, so the view shows the last reads and not older
    // typed values.
    tables.copyTableToRecord();
    const auto &r = tables.RRecord;
    CalibrationView view;
    for (int n = 1; n <= 4; ++n) {
        view.Listcal << QStringLiteral("AO%1_interceptY\t").arg(n)
                + diagformat::singleText(r[regmap::aoIntercept(n)], locale);
        view.Listcal << QStringLiteral("AO%1_gain\t").arg(n) + diagformat::singleText(r[regmap::aoGain(n)], locale);
    }
    // Any one of bits 14..17 enables the button; 0x4000 (AO1 only) is enough.
    view.calibrateEnabled = (uint32_t(r[regmap::kProductConfig]) & kOutputsPresentMask) != 0;
    for (int i = 0; i < CalibrationFields::kTrimCount; ++i)
        view.fields.TextSensorTrim[i] = diagformat::singleText(r[regmap::kSensorTrimFirst + i], locale);
    for (const FilterByte &f : kFilterBytes)
        view.fields.Combofilter[f.row] = FilterSecondsToIndex(regmap::byteOf(r[f.reg], f.byte));
    // The whole value counts: 00010001 is no rate, not "Medium".
    if (tables.D10 >= 0 && tables.D10 <= 2)
        view.ComboScreenRate = int(tables.D10);
    return view;
}

QStringList sensorSettingsCommands(RegisterTables &tables, const CalibrationFields &fields)
{
    for (int i = 0; i < CalibrationFields::kTrimCount; ++i) {
        // A number beyond the single float's range ("1e39") would go out as
        // infinity: like any other bad number it keeps the register's value.
        const auto value = NumberIn(fields.TextSensorTrim[i]);
        // Text that is not a number, or not finite as a single, leaves RTable alone, so the write
        // sends the register's current value.
        if (value && std::isfinite(float(*value)))
            tables.RTable[regmap::kSensorTrimFirst + i] = diagformat::singleBits(float(*value));
    }
    for (const FilterByte &f : kFilterBytes) {
        const int16_t seconds = FilterIndexToSeconds(int16_t(fields.Combofilter[f.row]));
        // Only the named byte changes, so byte 3 of register 20 keeps its value.
        tables.RTable[f.reg] = regmap::withByte(tables.RTable[f.reg], f.byte, uint8_t(seconds));
    }
    // The record follows RTable, so the page shows what was sent.
    tables.copyTableToRecord();

    QStringList commands;
    for (int i = regmap::kSensorTrimFirst; i <= regmap::kMoreFilters; ++i)
        commands << commands::MakeWriteR(tables, i);
    // After the seven writes come ":SF#" and then the restart.
    commands << QStringLiteral(":SF#") << commands::kRestart;
    return commands;
}

QStringList screenRateCommands(int index)
{
    // Any index other than 1 or 2, including -1, sends 0 ("Fast").
    const int32_t rate = index == 1 || index == 2 ? index : 0;
    return {QStringLiteral(":D0A") + codec::HexLong(rate) + QLatin1Char('#'), commands::kRestart};
}

} // namespace calibration

CalibrationPage::CalibrationPage(DeviceLink &link, Navigation &nav, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_nav(nav)
{
    // The timer is single-shot: each click starts it once, giving one read per calibration.
    m_resultTimer.setSingleShot(true);
    m_resultTimer.setInterval(kCalibrationWait);
    connect(&m_resultTimer, &QTimer::timeout, this, &CalibrationPage::readOutputCalibration);
    connect(&link, &DeviceLink::sequenceFinished, this, &CalibrationPage::sequenceEnded);
    // A failed sequence also ends the read, so sequenceEnded can still report the unanswered
    // registers as "?".
    connect(&link, &DeviceLink::sequenceFailed, this, &CalibrationPage::sequenceEnded);
}

void CalibrationPage::installHooks()
{
    // Starting from the current hooks keeps the other pages' hooks in place.
    PageHooks hooks = m_nav.hooks();
    hooks.calibrationRead = [this] { ReadCalibration(); };
    hooks.calibrationFill = [this] { ShowCalibration(); };
    m_nav.setHooks(hooks);
}

void CalibrationPage::ReadCalibration()
{
    constexpr int kReadQueueCount = 18;
    m_link.SetProgress(0, Progress::Normal);
    m_link.loadQueue(calibration::readCommands(), kReadQueueCount);
}

void CalibrationPage::ShowCalibration()
{
    m_view = calibration::ShowCalibration(m_link.tables, m_locale);
    emit calibrationShown();
}

void CalibrationPage::WriteSensorSettings(const CalibrationFields &fields)
{
    constexpr int kWriteQueueCount = 9;
    const QStringList commands = calibration::sensorSettingsCommands(m_link.tables, fields);
    m_link.SetProgress(0, Progress::Normal);
    m_nav.runChangeJob(QStringLiteral("calibration"), [&] { m_link.loadQueue(commands, kWriteQueueCount); });
}

void CalibrationPage::WriteScreenRate(int index)
{
    constexpr int kRateQueueCount = 2;
    m_link.SetProgress(0, Progress::Normal);
    m_nav.runChangeJob(QStringLiteral("screen rate"),
        [&] { m_link.loadQueue(calibration::screenRateCommands(index), kRateQueueCount); });
}

void CalibrationPage::CommandCalibrate_Click(int index)
{
    if (index != 0)
        return;
    // The "before" values come from RTable as last read, taken before ":SC#" can change them.
    for (int i = 0; i < int(m_before.size()); ++i)
        m_before[i] = m_link.tables.RTable[regmap::aoIntercept(1) + i];
    m_link.SendMsg(commands::kCalibrateOutputs);
    m_resultTimer.start();
}

void CalibrationPage::readOutputCalibration()
{
    // Another sequence on the line is not cut off; the read follows it.
    if (m_link.isRunning()) {
        // While the line is busy, the read tries again every 200 ms.
        m_resultTimer.start(std::chrono::milliseconds(200));
        return;
    }
    QStringList reads;
    for (int i = regmap::aoIntercept(1); i <= regmap::aoGain(4); ++i)
        reads << commands::MakeReadR(i);
    m_link.SetProgress(0, Progress::Normal);
    m_link.loadQueue(reads, int(reads.size()));
    // The number is taken right after loading, so sequenceEnded can recognise this read.
    m_resultSequence = m_link.sequenceNumber();
}

void CalibrationPage::sequenceEnded()
{
    // Zero means no read is pending; any other number that does not match means a different
    // sequence ended.
    if (m_resultSequence == 0 || m_resultSequence != m_link.sequenceNumber())
        return;
    // The number is cleared first, so the same read is reported only once.
    m_resultSequence = 0;
    const SequenceRecord &record = m_link.sequenceRecord();
    QStringList lines;
    bool complete = true;
    for (int i = 0; i < int(m_before.size()); ++i) {
        const int reg = regmap::aoIntercept(1) + i;
        // Registers alternate between intercept and gain: i = 5 gives AO3_gain.
        const int output = i / 2 + 1;
        const QString name
            = i % 2 == 0 ? QStringLiteral("AO%1_interceptY").arg(output) : QStringLiteral("AO%1_gain").arg(output);
        // An unanswered register shows "?" and makes complete false, since RTable still holds the
        // old value.
        const bool answered = record.wasAnswered(commands::MakeReadR(reg));
        complete = complete && answered;
        lines << name + QLatin1Char('\t') + diagformat::singleText(m_before[i], m_locale) + QStringLiteral(" -> ")
                + (answered ? diagformat::singleText(m_link.tables.RTable[reg], m_locale) : QStringLiteral("?"));
    }
    emit outputCalibrationRead(lines, complete);
}

void CalibrationPage::CommandReadCal_Click()
{
    m_nav.NavTab1_Click(pages::kCalibrationPage);
}
