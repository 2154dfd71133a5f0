/*
 * Drives the diagnostics page. It loads the page's read and poll sequences into the link's queue,
 * records which replies arrive during each, and on the page's fill turns the tables into view
 * texts and signals. Each start tags a sequence kind with the link's next sequence number, and
 * onReplyDecoded and DiagnosticsFill treat a sequence as the page's own only while that number
 * still matches, so other jobs' replies fill a plain display. The product write is enabled after a
 * complete read and disabled when a later reply shows any product register differing from the copy
 * kept in m_filledFrom. Polls chain: DiagnosticsFill calls DiagnosticsDisplay, which starts the
 * next pass while a box is ticked.
 */
#include "device/diagnostics.h"

#include "device/bulkroutines.h"
#include "device/navigation.h"
#include "device/registermap.h"
#include "device/textnumber.h"
#include "link/codec.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <limits>

namespace {

// The registers of the product configuration frame.
bool isProductRegister(int index)
{
    // The upper bound is exclusive: the name's byte count divided by 4 gives the number of 32-bit
    // registers after kProductNameFirst that hold it.
    return index == regmap::kProductConfig
        || (index >= regmap::kVendorId && index < regmap::kProductNameFirst + regmap::kProductNameBytes / 4);
}

// The page's read queue: three D commands, S, registers 01..0F one by one, the two touch limit
// registers, 25, 2E, U05 and D0A.
QStringList diagnosticsCommands()
{
    QStringList list {QStringLiteral(":D01#"), QStringLiteral(":D02#"), QStringLiteral(":D03#"), QStringLiteral(":S#")};
    // Each register below 0x10 that isProductRegister accepts must be answered here for
    // DiagnosticsFill to call the frame complete.
    for (int i = 0x01; i <= 0x0F; ++i)
        list << commands::MakeReadR(i);
    list << commands::MakeReadR(regmap::kTouchLimitsX) << commands::MakeReadR(regmap::kTouchLimitsY)
         << commands::MakeReadR(0x25) << commands::MakeReadR(0x2E) << QStringLiteral(":U05#")
         << QStringLiteral(":D0A#");
    return list;
}

} // namespace

DiagnosticsPage::DiagnosticsPage(DeviceLink &link, Navigation &nav, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_nav(nav)
{
    // Replies decoded by the link feed both the read and sensor pass records and the product
    // frame's staleness check.
    connect(&link, &DeviceLink::replyDecoded, this, &DiagnosticsPage::onReplyDecoded);
    // The frame shows one controller: another port, a lost line (another
    // unit may be plugged in) or a reply from another unit makes it stale.
    connect(&link, &DeviceLink::portChanged, this, [this] { setProductFilled(false); });
    connect(&link, &DeviceLink::connectionLost, this, [this] { setProductFilled(false); });
    connect(&nav.knownRegisters(), &KnownRegisters::forgotten, this, [this] { setProductFilled(false); });
}

void DiagnosticsPage::installHooks()
{
    // Copies the hooks already set, so only the two diagnostics entries change when they are
    // stored back.
    PageHooks hooks = m_nav.hooks();
    hooks.diagnosticsRead = [this] { DiagnosticsRead(); };
    hooks.diagnosticsFill = [this] { DiagnosticsFill(); };
    m_nav.setHooks(hooks);
}

void DiagnosticsPage::start(Sequence kind, const QStringList &commands, int count)
{
    m_link.SetProgress(0, Progress::Normal);
    // Cleared so a pass only counts replies that arrive during this sequence.
    m_answered.clear();
    // Known before the first command goes out, so its reply is counted.
    m_sequence = kind;
    // If the link reports 7, the page stores 8, and own-sequence checks pass only while the link
    // reports 8.
    m_sequenceNumber = m_link.sequenceNumber() + 1;
    m_link.loadQueue(commands, count);
}

void DiagnosticsPage::DiagnosticsRead()
{
    // Selects channel 0 and restarts its min and max.
    Combo1_Click(0);
    // The cleared application id is shown before the write is refused, so the frame holds no
    // earlier value while the read runs.
    m_product.ComboApp = 0;
    emit productConfigFilled();
    setProductFilled(false);
    start(Sequence::Read, diagnosticsCommands(), kDiagnosticsQueueCount);
}

SensorSample DiagnosticsPage::sensorSample() const
{
    // Values count as fresh only after the page's own sensor pass, with its sequence number still
    // current.
    const bool pass = m_sequence == Sequence::Sensor && m_sequenceNumber == m_link.sequenceNumber();
    SensorSample sample;
    for (int k = 0; k < sensors::kSensorCount; ++k) {
        const int reg = sensors::kSensors[k].iRegister;
        sample.values[k] = diagformat::asSingle(m_link.tables.IRecord[reg]);
        sample.fresh[k] = pass && m_answered.contains(reg);
    }
    return sample;
}

void DiagnosticsPage::DiagnosticsFill()
{
    // Only a sequence this page loaded tells what ended; a debug or bulk
    // routine run from the page fills it as a plain display.
    const Sequence ended = m_sequenceNumber == m_link.sequenceNumber() ? m_sequence : Sequence::None;
    // Taken before m_sequence is cleared on the next line; after that every value would read as
    // not fresh.
    const SensorSample sample = sensorSample();
    m_sequence = Sequence::None;

    if (ended == Sequence::Read) {
        m_product = ShowProductConfig(m_link.tables);
        emit productConfigFilled();
        m_flags = debugtools::flagsFromWord(m_link.tables.HWTestFlags);
        emit debugFlagsFilled();
        // The frame counts as complete only if every product register below 16 answered during
        // this read.
        bool complete = true;
        for (int i = 0; i < int(m_filledFrom.size()); ++i) {
            if (isProductRegister(i) && !m_answered.contains(i))
                complete = false;
        }
        // The baseline that onReplyDecoded compares later R and W replies against.
        std::copy_n(m_link.tables.RTable.begin(), m_filledFrom.size(), m_filledFrom.begin());
        setProductFilled(complete);
        ++m_view.reads;
    } else if (ended == Sequence::Sensor) {
        emit sensorPass(sample);
    }
    DiagnosticsDisplay();
}

void DiagnosticsPage::DiagnosticsDisplay()
{
    const RegisterTables &t = m_link.tables;
    const QString cause = regmap::resetCauseCaption(regmap::resetCause(t.StatusFlags));
    // An empty caption keeps the previous one on the page.
    if (!cause.isEmpty())
        m_view.LabelResetCause = cause;
    m_view.chipWord = diagformat::chipWordText(t.U5);
    if (const QString name = diagformat::processorName(t.U5); !name.isEmpty())
        m_view.processor = name;
    m_view.TextSpi = QString::number(t.D10);
    m_view.Text2 = diagformat::touchLimits(t);
    emit displayChanged();

    // Each poll loads the queue; with both boxes ticked the sensor pass
    // replaces the converter's one-command queue after its command went out,
    // and that reply is still decoded on the way.
    if (m_pollA2D)
        AnalogPoll();
    if (m_pollTemps)
        SensorPoll();
}

void DiagnosticsPage::AnalogPoll()
{
    // The count shown is from the previous pass; m_channel stays within 0..kSelectableChannels-1
    // through Combo1_Click.
    const int32_t n = m_link.tables.ATable[m_channel];
    m_analog.text = diagformat::analogText(n, m_locale);
    // A2DMin starts at 4096, above any 12-bit count, so the first sample replaces it: a first
    // count of 1000 sets both min and max to 1000.
    A2DMin = std::min(A2DMin, n);
    A2DMax = std::max(A2DMax, n);
    m_analog.minCount = QString::number(A2DMin);
    m_analog.maxCount = QString::number(A2DMax);
    emit analogChanged();
    // A one-command queue for the selected channel.
    start(Sequence::Analog, {QStringLiteral(":A") + codec::HexByte(uint8_t(m_channel)) + QLatin1Char('#')}, 1);
}

void DiagnosticsPage::SensorPoll()
{
    // Shows what the last pass left in the tables, then starts the next pass.
    for (int k = 0; k < sensors::kSensorCount; ++k)
        m_sensors[k] = diagformat::sensorText(m_link.tables.IRecord[sensors::kSensors[k].iRegister], m_locale);
    emit sensorsChanged();
    start(Sequence::Sensor, sensors::pollCommands(), sensors::kSensorCount);
}

void DiagnosticsPage::pausePolls()
{
    // Only a poll pass the page itself loaded, with its number still current, is dropped.
    const bool ownPass = (m_sequence == Sequence::Analog || m_sequence == Sequence::Sensor)
        && m_sequenceNumber == m_link.sequenceNumber();
    if (ownPass && m_link.isRunning())
        m_link.abandonSequence();
    // Cleared so the next fill does not treat the dropped pass as a completed sensor pass.
    if (ownPass)
        m_sequence = Sequence::None;
}

void DiagnosticsPage::ShowDebugData()
{
    m_listDebug = debugtools::debugDataLines(m_link.tables);
    emit debugDataChanged();
}

void DiagnosticsPage::onReplyDecoded(const ReplyEffect &effect)
{
    const char letter = char(effect.letter.unicode());
    const bool own = m_sequenceNumber == m_link.sequenceNumber();
    // During the page's own read a reply is only recorded; the staleness check applies to replies
    // outside that read.
    if ((letter == 'R' || letter == 'W') && effect.index >= 0) {
        if (own && m_sequence == Sequence::Read)
            m_answered.insert(effect.index);
        // Registers that no longer hold what the frame shows: another
        // controller, or the frame's own write went out.
        else if (m_productFilled && isProductRegister(effect.index)
            && m_link.tables.RTable[effect.index] != m_filledFrom[effect.index])
            setProductFilled(false);
    } else if (letter == 'I' && own && m_sequence == Sequence::Sensor) {
        // Marks this sensor's value as refreshed within the current pass.
        m_answered.insert(effect.index);
    } else if (letter == 'A' && effect.index == m_channel) {
        // Only replies for the selected channel are passed on.
        emit analogSample(m_channel, m_link.tables.ATable[m_channel]);
    } else if (letter == 'D'
        && ((effect.index >= regmap::kDDebugFirst && effect.index <= 0x09)
            || (effect.index > regmap::kDSpiRate && effect.index <= regmap::kDDebugLast))) {
        // D replies whose index lies in either range rebuild the debug list; other D replies leave
        // it.
        ShowDebugData();
    }
}

void DiagnosticsPage::setProductFilled(bool filled)
{
    // Emits only on a real change, so repeated disables send one signal.
    if (m_productFilled == filled)
        return;
    m_productFilled = filled;
    emit productWriteEnabledChanged(filled);
}

void DiagnosticsPage::resetMinMax()
{
    // kA2DMinStart and 0 lie on either side of every 12-bit count, so the next sample sets both.
    A2DMin = kA2DMinStart;
    A2DMax = 0;
}

void DiagnosticsPage::Combo1_Click(int channel)
{
    // An out-of-range channel keeps the current one, but min and max still restart.
    if (channel >= 0 && channel < regmap::kSelectableChannels)
        m_channel = channel;
    resetMinMax();
}

void DiagnosticsPage::CheckPollA2D_Click(bool ticked)
{
    m_pollA2D = ticked;
    emit pollsChanged();
    resetMinMax();
    // Runs on every click, ticked or not; later passes follow from the fill only while m_pollA2D
    // is set.
    AnalogPoll();
}

void DiagnosticsPage::CheckPollTemps_Click(bool ticked)
{
    m_pollTemps = ticked;
    emit pollsChanged();
    if (ticked)
        SensorPoll();
}

void DiagnosticsPage::stopPolls()
{
    // Nothing is emitted when neither poll was on.
    if (!m_pollA2D && !m_pollTemps)
        return;
    m_pollA2D = false;
    m_pollTemps = false;
    emit pollsChanged();
}

void DiagnosticsPage::Command7_Click()
{
    resetMinMax();
}

void DiagnosticsPage::Command2_Click(const QString &TextSpi)
{
    const auto number = RoundedNumber(TextSpi);
    // Checked before narrowing, so the cast never wraps: "3000000000" exceeds 2147483647 and sends
    // nothing.
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<int32_t>::max())
        return;
    m_link.SendMsg(QStringLiteral(":D0A") + codec::HexLong(int32_t(*number)) + QLatin1Char('#'));
}

void DiagnosticsPage::Command5_Click()
{
    m_nav.NavTab1_Click(pages::kDiagnosticsPage);
}

bool DiagnosticsPage::CommandSetCfg_Click(const ProductConfigFields &frame)
{
    // Refused until a complete read filled the frame.
    if (!m_productFilled)
        return false;
    // Kept so productConfig() returns what was written.
    m_product = frame;
    // The sequence ends by restoring defaults and restarting: after it the
    // frame no longer shows the controller, until the page is read again.
    setProductFilled(false);
    constexpr int kWriteQueueCount = 17; // 16 commands and the end mark
    m_link.SetProgress(0, Progress::Normal);
    m_nav.runChangeJob(QStringLiteral("product configuration"),
        [&] { m_link.loadQueue(ProductConfigCommands(frame), kWriteQueueCount); });
    return true;
}

void DiagnosticsPage::Command8_Click(const debugtools::Flags &boxes)
{
    m_flags = boxes;
    m_link.SendMsg(debugtools::flagsCommand(boxes));
}

void DiagnosticsPage::Command6_Click(int index)
{
    if (index == debugtools::Debug2) {
        // Debug2 and Debug3 run bulk routines on the link instead of a single command.
        ReadAllRam(m_link);
        return;
    }
    if (index == debugtools::Debug3) {
        WriteAllCnf(m_link);
        return;
    }
    const QString command = debugtools::debugButtonCommand(index);
    // An index with no command sends nothing.
    if (!command.isEmpty())
        m_link.SendMsg(command);
}

void DiagnosticsPage::Command1_Click()
{
    constexpr int kDebugReadQueueCount = 5;
    m_link.SetProgress(0, Progress::Normal);
    m_link.loadQueue(debugtools::debugReadCommands(), kDebugReadQueueCount);
}
