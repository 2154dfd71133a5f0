#pragma once

#include "device/comms.h"
#include "device/identity.h"
#include "device/knownregisters.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

class DeviceLink;

// Pages by their index on the tab strip NavTab1; index 0 has no page.
namespace pages {
constexpr int16_t kCo2Page = 1;
constexpr int16_t kDisplayPage = 2;
constexpr int16_t kDevicePage = 3;
constexpr int16_t kCalibrationPage = 4;
constexpr int16_t kDiagnosticsPage = 5;
} // namespace pages

// Entry points of the pages that later parts fill in. Each may be empty.
struct PageHooks
{
    std::function<void()> co2Enter; // CO2 page selected: start pass-through
    std::function<void()> co2Leave; // CO2 page left: stop pass-through
    std::function<void()> calibrationRead; // calibration page selected
    std::function<void()> calibrationFill; // its read ended
    std::function<void()> diagnosticsRead; // diagnostics page selected
    std::function<void()> diagnosticsFill; // its read ended (and its polls)
    // A write sequence that changes the controller ("Write", "Defaults", a
    // calibration write...) is started through this, so the session can
    // watch it and journal it; `start` loads the queue.
    std::function<void(const QString &job, const std::function<void()> &start)> changeJob;
};

// What the page area shows; the window mirrors it.
struct PageView
{
    enum Frame {
        FrameCO2, // CO2 sensor page
        FrameDisplay, // alarms, display and comms page
        FrameLiveView, // device page: live view and the identity frame Frame20
        FrameCal, // calibration page
        FrameDiag, // diagnostics page
        kFrameCount
    };
    static constexpr int kTabCount = 6; // NavTab1 0..5; 0 has no page

    std::array<bool, kTabCount> tabVisible {};
    std::array<bool, kFrameCount> frameVisible {};
    bool commsFrameVisible = false; // FrameComms, on the device page
};

// The tab strip and the pages behind it: selecting a page drops the running
// sequence and starts that page's read; when a sequence ends normally the
// active page fills itself from the tables.
class Navigation : public QObject
{
    Q_OBJECT
public:
    Navigation(DeviceLink &link, identity::TextSource texts, QObject *parent = nullptr);

    void setHooks(PageHooks hooks) { m_hooks = std::move(hooks); }
    const PageHooks &hooks() const { return m_hooks; }

    // The tab strip's click handler (also the diagnostics page's "Read"
    // with 5). Indexes outside 1..5 only reset the progress and drop the
    // running sequence.
    void NavTab1_Click(int16_t k);
    // Fills the page given by ActiveTab; connected to DeviceLink::PageComplete.
    void PageComplete();
    // appid = register 01 bits 28..31.
    void GetAppId();

    // The comms frame.
    void ShowCommsSettings();
    void ReadCommsSettings(const CommsFields &frame);
    // Its "Write": registers 21 and 23, then ":SU#" to apply them.
    void CommandWriteComms_Click(const CommsFields &frame);

    // The main "Read" and "Write" buttons.
    void mainRead();
    void mainWrite(const CommsFields &frame);

    // The main "Defaults" and "Reset" buttons and the comms frame's "Service
    // Pin": one command each, sent at once outside any sequence.
    void CommandDefauts_Click();
    void CommandReset_Click();
    void CmdServicePin1_Click();

    const PageView &view() const { return m_view; }
    void setTabVisible(int k, bool visible);
    void setCommsFrameVisible(bool visible);
    const CommsFields &commsFields() const { return m_comms; }
    const identity::IdentityLines &identityLines() const { return m_identity; }
    // The identity lines go blank: another port was taken, the connection
    // was lost, or a sequence on the device page got no answer. Lines left
    // standing would pass an earlier controller off as the one connected.
    void clearIdentity();
    const KnownRegisters &knownRegisters() const { return m_known; }
    // Starts a sequence that changes the controller through the changeJob
    // hook, or directly when there is none.
    void runChangeJob(const QString &job, const std::function<void()> &start);

    int16_t ActiveTab = 0; // 0 until a page is chosen, then 1..5
    int16_t appid = -1; // application id of the identified controller

signals:
    // Tabs, page frames, comms frame visibility or ActiveTab changed.
    void viewChanged();
    // ShowCommsSettings ran: the window copies commsFields() into the frame.
    void commsFilled();
    // The identity display ran: Label10 shows identityLines().
    void identityChanged();

private:
    void showOnly(PageView::Frame frame);
    void setFrameVisible(PageView::Frame frame, bool visible);
    int32_t productConfig() const;
    static void run(const std::function<void()> &hook);

    DeviceLink &m_link;
    identity::TextSource m_texts;
    PageHooks m_hooks;
    KnownRegisters m_known;
    PageView m_view;
    CommsFields m_comms;
    identity::IdentityLines m_identity;
};
