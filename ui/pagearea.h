#pragma once

#include "device/identity.h"
#include "device/navigation.h"

#include <QFrame>
#include <array>

class CalibrationFrame;
class CalibrationPage;
class Co2Frame;
class CommsFrame;
class DebugArea;
class DiagnosticsFrame;
class DiagnosticsPage;
class QGroupBox;
class QLabel;
class QVBoxLayout;

// Picture1: the area under the tab strip holding the page frames, of which
// the navigation shows one at a time. The device page carries the live view,
// the identity frame Frame20 and the comms frame; the calibration and
// diagnostics pages show their core pages; the CO2 page is the CO2 sensor
// frame. The alarms, display and comms page shows the comms frame and says
// that its alarm and display settings are not available yet.
class PageArea : public QFrame
{
    Q_OBJECT
public:
    PageArea(DiagnosticsPage &diagnostics, CalibrationPage &calibration, QWidget *parent = nullptr);

    void showView(const PageView &view);
    void setIdentity(const identity::IdentityLines &lines);
    // While the controller does not answer, the identity and the live values
    // are greyed: they are what it said last.
    void setLive(bool live);

    QWidget *frame(PageView::Frame frame) const { return m_frames[frame]; }
    CommsFrame *commsFrame() const { return m_comms; }
    Co2Frame *co2Frame() const { return m_co2; }
    DebugArea *debugArea() const;
    DiagnosticsFrame *diagnosticsFrame() const { return m_diagnostics; }
    CalibrationFrame *calibrationFrame() const { return m_calibration; }
    QLabel *identityLine(int i) const { return m_identity[i]; }

private:
    QWidget *buildDevicePage();
    QWidget *buildDisplayPage();

    std::array<QLabel *, 5> m_identity {};
    QGroupBox *m_identityFrame = nullptr;
    QVBoxLayout *m_deviceLayout = nullptr;
    QVBoxLayout *m_displayLayout = nullptr;
    CommsFrame *m_comms = nullptr;
    Co2Frame *m_co2 = nullptr;
    DiagnosticsFrame *m_diagnostics = nullptr;
    CalibrationFrame *m_calibration = nullptr;
    std::array<QWidget *, PageView::kFrameCount> m_frames {};
};
