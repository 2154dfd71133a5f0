#pragma once

#include "device/debugtools.h"
#include "device/diagformat.h"
#include "device/productconfig.h"
#include "device/sensors.h"

#include <QLocale>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <array>
#include <cstdint>

class DeviceLink;
class Navigation;
struct ReplyEffect;

// What the diagnostics display puts on the page (besides the product
// configuration frame and the debug flags, which have their own signals).
struct DiagnosticsView
{
    QString LabelResetCause; // kept as it was for an unknown cause
    QString chipWord; // Text1 33
    QString processor; // Text1 34, kept as it was for an unknown processor
    QString TextSpi;
    std::array<QString, 4> Text2; // touch limits
    // Diagnostics reads completed: after an explicit read the SPI rate box
    // shows the controller's value again, even over a number being typed
    // (the polls leave such a number alone).
    int reads = 0;
};

// The converter frame: the selected channel's last count and what it means.
struct AnalogView
{
    diagformat::AnalogText text; // Text1 13, 12, 0, 9
    QString minCount; // Text1 11
    QString maxCount; // Text1 10
};

// One completed sensor poll pass: the eight values in frame order, and which
// of them a reply refreshed during the pass (a command that timed out leaves
// the value of an earlier pass in the table).
struct SensorSample
{
    std::array<float, sensors::kSensorCount> values {};
    std::array<bool, sensors::kSensorCount> fresh {};
};

// The diagnostics page (tab 5): its read, the display that fills the page
// when a sequence ends while the page is shown, the converter and sensor
// polls, the product configuration frame and the debug tools.
//
// The two "Poll" loops live in the command queue: each pass ends in a
// sequence whose normal end fills the page again (PageComplete), which
// starts the next pass while a box is ticked. Selecting another page drops
// the queue and a pass whose last command times out never completes, so
// either stops the loop.
//
// The product configuration "Write" stores feature flags, application id and
// names in one click. It is refused until the frame has been filled by a
// diagnostics read that completed with every one of registers 01 and 04..0F
// answered, and again as soon as another port is chosen, the line is lost,
// the record of reported registers is forgotten (a reply from another unit)
// or a reply shows those registers holding something else: the frame would
// otherwise write empty or another controller's values.
class DiagnosticsPage : public QObject
{
    Q_OBJECT
public:
    static constexpr int32_t kA2DMinStart = 4096;
    static constexpr int kDiagnosticsQueueCount = 25;

    DiagnosticsPage(DeviceLink &link, Navigation &nav, QObject *parent = nullptr);

    // The page's hooks into the navigation (read on selection, fill on end).
    void installHooks();

    void DiagnosticsRead();
    // The page's completion step: after its own read also the product
    // configuration frame and the debug flags, after a sensor pass the
    // sample; then DiagnosticsDisplay.
    void DiagnosticsFill();
    void DiagnosticsDisplay();
    void AnalogPoll();
    void SensorPoll();
    // Another job takes the line (a wizard): a poll pass on the line is
    // dropped. The boxes stay ticked; the polls go on from the page's next
    // fill.
    void pausePolls();
    void ShowDebugData();
    // The sensor values as the tables hold them; fresh marks those a reply
    // refreshed during the page's sensor pass that ended last.
    SensorSample sensorSample() const;

    // --- the page's controls ----------------------------------------------
    // Combo1: a channel 0..10 chosen; min and max start again.
    void Combo1_Click(int channel);
    void CheckPollA2D_Click(bool ticked);
    void CheckPollTemps_Click(bool ticked);
    void Command7_Click(); // "Reset" of the converter frame
    // Touch frame "Write": ":D0A" + the number; nothing for a text that is
    // not a number (group separators refused).
    void Command2_Click(const QString &TextSpi);
    void Command5_Click(); // touch frame "Read": the page again
    // The controller no longer answers: both "Poll" boxes are cleared and
    // the pass under way is the last.
    void stopPolls();

    // --- product configuration ---------------------------------------------
    bool productWriteEnabled() const { return m_productFilled; }
    // Starts the write sequence; false (and nothing sent) while refused.
    bool CommandSetCfg_Click(const ProductConfigFields &frame);
    const ProductConfigFields &productConfig() const { return m_product; }

    // --- debug tools -----------------------------------------------------------
    void Command8_Click(const debugtools::Flags &boxes); // write the flags
    // Debug1..Debug7 (0..6). Debug3 (WriteAllCnf) is sent as it stands: the
    // window asks first when registers were never read.
    void Command6_Click(int index);
    void Command1_Click(); // debug "Read"
    const debugtools::Flags &debugFlags() const { return m_flags; }
    const QStringList &ListDebug() const { return m_listDebug; }

    const DiagnosticsView &view() const { return m_view; }
    const AnalogView &analogView() const { return m_analog; }
    const std::array<QString, sensors::kSensorCount> &sensorTexts() const { return m_sensors; }
    int channel() const { return m_channel; }
    bool pollA2D() const { return m_pollA2D; }
    bool pollTemps() const { return m_pollTemps; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    int32_t A2DMin = 0;
    int32_t A2DMax = 0;

signals:
    void displayChanged(); // view()
    void productConfigFilled(); // productConfig() holds what a read brought
    void productWriteEnabledChanged(bool enabled);
    void debugFlagsFilled(); // debugFlags()
    void analogChanged(); // analogView(), A2DMin, A2DMax
    void sensorsChanged(); // sensorTexts()
    void pollsChanged(); // pollA2D(), pollTemps(): a box was clicked or the polls were stopped
    void debugDataChanged(); // ListDebug()
    // A fresh converter count of the selected channel arrived.
    void analogSample(int channel, int count);
    // A sensor poll pass completed.
    void sensorPass(const SensorSample &sample);

private:
    enum class Sequence { None, Read, Analog, Sensor };

    void start(Sequence kind, const QStringList &commands, int count);
    void onReplyDecoded(const ReplyEffect &effect);
    void setProductFilled(bool filled);
    void resetMinMax();

    DeviceLink &m_link;
    Navigation &m_nav;
    QLocale m_locale;

    Sequence m_sequence = Sequence::None;
    quint64 m_sequenceNumber = 0;
    QSet<int> m_answered; // R indexes (read) or I indexes (sensor pass) refreshed

    DiagnosticsView m_view;
    AnalogView m_analog;
    std::array<QString, sensors::kSensorCount> m_sensors;
    ProductConfigFields m_product;
    debugtools::Flags m_flags {};
    QStringList m_listDebug;
    bool m_productFilled = false;
    std::array<int32_t, 16> m_filledFrom {}; // registers 00..0F when the frame was filled
    int m_channel = 0;
    bool m_pollA2D = false;
    bool m_pollTemps = false;
};
