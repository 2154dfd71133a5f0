/*
 * Switches pages and fills the shared parts when a sequence ends. NavTab1_Click abandons the
 * running sequence, shows one frame and starts the page's read: directly for the display and
 * device pages, through PageHooks for the others. PageComplete fills the page held in ActiveTab.
 * The class keeps the identity lines, comms fields and visibility flags, emitting viewChanged,
 * identityChanged or commsFilled when they change. Write jobs go through runChangeJob, so a
 * changeJob hook can wrap them.
 */
#include "device/navigation.h"

#include "device/bulkroutines.h"
#include "device/registermap.h"
#include "link/commands.h"
#include "link/devicelink.h"

using namespace pages;

namespace {

constexpr int16_t kAutoDeviceIdText = 5028; // "0 = Auto"

// The comms frame's write: queue count 4 for its three commands, as the
// controller's earlier tools loaded it.
constexpr int kCommsWriteQueueCount = 4;

} // namespace

Navigation::Navigation(DeviceLink &link, identity::TextSource texts, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_texts(std::move(texts))
    , m_known(link)
{
    // The device tab is the only one visible from the start; the others appear as reads reveal
    // features.
    m_view.tabVisible[kDevicePage] = true;
    connect(&link, &DeviceLink::portChanged, this, &Navigation::clearIdentity);
    connect(&link, &DeviceLink::connectionLost, this, &Navigation::clearIdentity);
    // A failed sequence clears the identity only while the device page is shown.
    connect(&link, &DeviceLink::sequenceFailed, this, [this] {
        if (ActiveTab == kDevicePage)
            clearIdentity();
    });
}

void Navigation::clearIdentity()
{
    // Already empty: no signal.
    if (m_identity == identity::IdentityLines {})
        return;
    m_identity = {};
    emit identityChanged();
}

void Navigation::run(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

void Navigation::NavTab1_Click(int16_t k)
{
    m_link.SetProgress(0, Progress::Normal);
    m_link.abandonSequence();
    // co2Leave runs before the range check, so even an out-of-range index leaves the CO2 page.
    if (k != kCo2Page && ActiveTab == kCo2Page)
        run(m_hooks.co2Leave);
    // Out of range: the sequence is already abandoned, but ActiveTab and the frames stay as they
    // were.
    if (k < kCo2Page || k > kDiagnosticsPage)
        return;

    // ActiveTab is set before the read starts: a reply that comes back at
    // once must fill the page that asked for it.
    ActiveTab = k;
    switch (k) {
    case kCo2Page:
        showOnly(PageView::FrameCO2);
        run(m_hooks.co2Enter);
        break;
    case kDisplayPage:
        showOnly(PageView::FrameDisplay);
        mainRead();
        break;
    case kDevicePage:
        showOnly(PageView::FrameLiveView);
        identity::IdentityRead(m_link);
        break;
    case kCalibrationPage:
        showOnly(PageView::FrameCal);
        run(m_hooks.calibrationRead);
        break;
    case kDiagnosticsPage:
        showOnly(PageView::FrameDiag);
        run(m_hooks.diagnosticsRead);
        break;
    }
}

void Navigation::PageComplete()
{
    using regmap::hasFeature;
    switch (ActiveTab) {
    case kCo2Page:
        setFrameVisible(PageView::FrameDisplay, false);
        ShowCommsSettings();
        setTabVisible(kDisplayPage, true);
        setFrameVisible(PageView::FrameCO2, true);
        break;
    case kDisplayPage:
        setFrameVisible(PageView::FrameCO2, false);
        ShowCommsSettings();
        setTabVisible(kDisplayPage, true);
        setFrameVisible(PageView::FrameDisplay, true);
        break;
    case kDevicePage: {
        // Features come from RRecord, not RTable.
        const int32_t features = productConfig();
        if (hasFeature(features, regmap::Co2))
            setTabVisible(kCo2Page, true);
        GetAppId();
        m_identity = identity::IdentityDisplay(m_link.tables, m_texts);
        emit identityChanged();
        // The comms frame is shown when the Modbus or BACnet flag is set, and hidden otherwise.
        const bool fieldBus = hasFeature(features, regmap::Modbus) || hasFeature(features, regmap::Bacnet);
        if (fieldBus)
            ShowCommsSettings();
        setCommsFrameVisible(fieldBus);
        break;
    }
    case kCalibrationPage:
        run(m_hooks.calibrationFill);
        break;
    case kDiagnosticsPage:
        run(m_hooks.diagnosticsFill);
        break;
    default: // a sequence that ended before any page was chosen
        setFrameVisible(PageView::FrameDisplay, false);
        setFrameVisible(PageView::FrameCO2, false);
        ShowCommsSettings();
        setTabVisible(kDisplayPage, true);
        break;
    }
}

void Navigation::GetAppId()
{
    appid = int16_t(regmap::appId(productConfig()));
}

void Navigation::ShowCommsSettings()
{
    // The caption for device id 0 comes from the text source.
    m_comms = ::ShowCommsSettings(m_link.tables, m_texts(kAutoDeviceIdText));
    emit commsFilled();
}

void Navigation::ReadCommsSettings(const CommsFields &frame)
{
    // The entered frame is kept and written into the tables.
    m_comms = frame;
    ::ReadCommsSettings(m_link.tables, frame);
}

void Navigation::CommandWriteComms_Click(const CommsFields &frame)
{
    ReadCommsSettings(frame);
    // The entered values go from the record into the table before MakeWriteR builds the commands
    // from the tables.
    m_link.tables.copyRecordToTable();
    runChangeJob(QStringLiteral("comms write"), [this] {
        m_link.loadQueue({commands::MakeWriteR(m_link.tables, regmap::kFieldBus),
                             commands::MakeWriteR(m_link.tables, regmap::kFieldBusDeviceId), commands::kStoreAndApply},
            kCommsWriteQueueCount);
    });
}

void Navigation::mainRead()
{
    m_link.SetProgress(0, Progress::Normal);
    identity::IdentityRead(m_link);
}

void Navigation::mainWrite(const CommsFields &frame)
{
    m_link.SetProgress(0, Progress::Normal);
    ReadCommsSettings(frame);
    runChangeJob(QStringLiteral("write"), [this] { MainWrite(m_link, m_known); });
}

void Navigation::CommandDefauts_Click()
{
    runChangeJob(QStringLiteral("defaults"), [this] { m_link.SendMsg(commands::kRestoreDefaults); });
}

void Navigation::runChangeJob(const QString &job, const std::function<void()> &start)
{
    // Without a changeJob hook the job starts at once.
    if (m_hooks.changeJob)
        m_hooks.changeJob(job, start);
    else
        start();
}

void Navigation::CommandReset_Click()
{
    m_link.SendMsg(commands::kRestart);
}

void Navigation::CmdServicePin1_Click()
{
    m_link.SendMsg(commands::kServicePin);
}

void Navigation::setTabVisible(int k, bool visible)
{
    // Out-of-range indexes are ignored, and a signal is emitted only on a change.
    if (k < 0 || k >= PageView::kTabCount || m_view.tabVisible[k] == visible)
        return;
    m_view.tabVisible[k] = visible;
    emit viewChanged();
}

void Navigation::setCommsFrameVisible(bool visible)
{
    if (m_view.commsFrameVisible == visible)
        return;
    m_view.commsFrameVisible = visible;
    emit viewChanged();
}

void Navigation::showOnly(PageView::Frame frame)
{
    // Emits every time, even when the same frame was already the only one shown.
    for (int f = 0; f < PageView::kFrameCount; ++f)
        m_view.frameVisible[f] = f == frame;
    emit viewChanged();
}

void Navigation::setFrameVisible(PageView::Frame frame, bool visible)
{
    if (m_view.frameVisible[frame] == visible)
        return;
    m_view.frameVisible[frame] = visible;
    emit viewChanged();
}

int32_t Navigation::productConfig() const
{
    return m_link.tables.RRecord[regmap::kProductConfig];
}
