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
    m_frames[PageView::FrameDisplay] = emptyPage(QStringLiteral("FrameDisplay"));
    m_frames[PageView::FrameLiveView] = buildDevicePage();
    m_frames[PageView::FrameCal] = m_calibration;
    m_frames[PageView::FrameDiag] = m_diagnostics;

    auto *layout = new QVBoxLayout(this);
    for (QWidget *page : m_frames) {
        page->hide();
        layout->addWidget(page);
    }
}

QWidget *PageArea::emptyPage(const QString &name)
{
    auto *page = new QWidget(this);
    page->setObjectName(name);
    // Said plainly, so an empty page does not look like a failed read.
    auto *note = new QLabel(tr("This page is not available in this version."), page);
    note->setAlignment(Qt::AlignCenter);
    note->setEnabled(false);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(note);
    return page;
}

QWidget *PageArea::buildDevicePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("DevicePage"));

    auto *identity = new QGroupBox(page);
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

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(identity);
    layout->addWidget(m_comms);
    layout->addWidget(liveView, 1);
    return page;
}

DebugArea *PageArea::debugArea() const
{
    return m_diagnostics->debugArea();
}

void PageArea::showView(const PageView &view)
{
    for (int f = 0; f < PageView::kFrameCount; ++f)
        m_frames[f]->setVisible(view.frameVisible[f]);
    m_comms->setVisible(view.commsFrameVisible);
}

void PageArea::setIdentity(const identity::IdentityLines &lines)
{
    for (std::size_t i = 0; i < m_identity.size(); ++i)
        m_identity[i]->setText(lines[i]);
}
