#include "ui/pagearea.h"

#include "ui/calibrationframe.h"
#include "ui/co2frame.h"
#include "ui/commsframe.h"
#include "ui/debugarea.h"
#include "ui/diagnosticsframe.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

PageArea::PageArea(DiagnosticsPage &diagnostics, CalibrationPage &calibration, QWidget *parent)
    : QFrame(parent)
    , m_diagnostics(new DiagnosticsFrame(diagnostics, this))
    , m_calibration(new CalibrationFrame(calibration, this))
{
    setObjectName(QStringLiteral("Picture1"));
    setFrameShape(QFrame::StyledPanel);
    m_co2 = new Co2Frame(this);
    m_frames[PageView::FrameCO2] = m_co2;
    m_frames[PageView::FrameDisplay] = buildDisplayPage();
    m_frames[PageView::FrameLiveView] = buildDevicePage();
    m_frames[PageView::FrameCal] = m_calibration;
    m_frames[PageView::FrameDiag] = m_diagnostics;

    auto *layout = new QVBoxLayout(this);
    for (QWidget *page : m_frames) {
        page->hide();
        layout->addWidget(page);
    }
}

// The alarms, display and comms page: the comms frame (which moves here
// from the device page while this page is shown) and a note that the alarm
// and display settings are not available yet.
QWidget *PageArea::buildDisplayPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("FrameDisplay"));
    // Said plainly, so an empty part does not look like a failed read.
    auto *note = new QLabel(tr("The alarm and display settings are not available in this version."), page);
    note->setObjectName(QStringLiteral("DisplayNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setEnabled(false);
    m_displayLayout = new QVBoxLayout(page);
    m_displayLayout->setContentsMargins(0, 0, 0, 0);
    m_displayLayout->addWidget(note, 1);
    return page;
}

QWidget *PageArea::buildDevicePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("DevicePage"));

    auto *identity = new QGroupBox(page);
    m_identityFrame = identity;
    identity->setObjectName(QStringLiteral("Frame20"));
    auto *identityLayout = new QVBoxLayout(identity);
    for (std::size_t i = 0; i < m_identity.size(); ++i) {
        m_identity[i] = new QLabel(identity);
        m_identity[i]->setObjectName(QStringLiteral("Label10_%1").arg(i));
        m_identity[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        identityLayout->addWidget(m_identity[i]);
    }

    auto *liveView = new QWidget(page);
    liveView->setObjectName(QStringLiteral("FrameLiveView"));

    m_comms = new CommsFrame(page);
    m_comms->hide();

    m_deviceLayout = new QVBoxLayout(page);
    m_deviceLayout->setContentsMargins(0, 0, 0, 0);
    m_deviceLayout->addWidget(identity);
    m_deviceLayout->addWidget(m_comms);
    m_deviceLayout->addWidget(liveView, 1);
    return page;
}

DebugArea *PageArea::debugArea() const
{
    return m_diagnostics->debugArea();
}

void PageArea::showView(const PageView &view)
{
    // One comms frame, on whichever of its two pages is shown: above the
    // note on the alarms, display and comms page, below the identity on the
    // device page.
    const bool onDisplayPage = view.frameVisible[PageView::FrameDisplay];
    QVBoxLayout *host = onDisplayPage ? m_displayLayout : m_deviceLayout;
    if (host->indexOf(m_comms) < 0) {
        (onDisplayPage ? m_deviceLayout : m_displayLayout)->removeWidget(m_comms);
        host->insertWidget(onDisplayPage ? 0 : 1, m_comms);
    }
    for (int f = 0; f < PageView::kFrameCount; ++f)
        m_frames[f]->setVisible(view.frameVisible[f]);
    m_comms->setVisible(view.commsFrameVisible);
}

void PageArea::setIdentity(const identity::IdentityLines &lines)
{
    for (std::size_t i = 0; i < m_identity.size(); ++i)
        m_identity[i]->setText(lines[i]);
}

void PageArea::setLive(bool live)
{
    m_identityFrame->setEnabled(live);
    m_identityFrame->setTitle(live ? QString() : tr("Not current: last read from the controller"));
    m_diagnostics->setLive(live);
}
