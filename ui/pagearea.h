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
class QLabel;

// Picture1: the area under the tab strip holding the page frames, of which
// the navigation shows one at a time. The device page carries the live view,
// the identity frame Frame20 and the comms frame; the calibration and
// diagnostics pages show their core pages; the CO2 page is the CO2 sensor
// frame. The other pages are their frames, saying they are not available
// yet, until their controls arrive.
class PageArea : public QFrame
{
    Q_OBJECT
public:
    PageArea(DiagnosticsPage &diagnostics, CalibrationPage &calibration, QWidget *parent = nullptr);

    void showView(const PageView &view);
    void setIdentity(const identity::IdentityLines &lines);

    QWidget *frame(PageView::Frame frame) const { return m_frames[frame]; }
    CommsFrame *commsFrame() const { return m_comms; }
    Co2Frame *co2Frame() const { return m_co2; }
    DebugArea *debugArea() const;
    DiagnosticsFrame *diagnosticsFrame() const { return m_diagnostics; }
    CalibrationFrame *calibrationFrame() const { return m_calibration; }
    QLabel *identityLine(int i) const { return m_identity[i]; }

private:
    QWidget *buildDevicePage();
    QWidget *emptyPage(const QString &name);

    std::array<QLabel *, 5> m_identity {};
    CommsFrame *m_comms = nullptr;
    Co2Frame *m_co2 = nullptr;
    DiagnosticsFrame *m_diagnostics = nullptr;
    CalibrationFrame *m_calibration = nullptr;
    std::array<QWidget *, PageView::kFrameCount> m_frames {};
};
