/*
 * Draws a progress bar by hand on a plain child widget whose paint events this widget intercepts,
 * with a right-aligned percentage label beside it. showProgress stores the fraction and error
 * state, sets the label and schedules a repaint. paintBar then draws from the stored values.
 */
#include "ui/progressdisplay.h"

#include "link/progress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

ProgressDisplay::ProgressDisplay(QWidget *parent)
    : QWidget(parent)
    , m_picture(new QWidget(this))
    , m_label(new QLabel(QStringLiteral("0%"), this))
{
    m_picture->setObjectName(QStringLiteral("Picture3"));
    m_label->setObjectName(QStringLiteral("LabelProg"));
    m_picture->setMinimumHeight(14);
    m_picture->installEventFilter(this);
    // The label is sized for "100%" plus 8 pixels, so the bar keeps its width as the text grows.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_label);
}

void ProgressDisplay::showProgress(const Progress &progress)
{
    m_fraction = progress.barFraction();
    m_error = progress.mode() == Progress::Error;
    m_label->setText(progress.label());
    m_picture->update();
}

QColor ProgressDisplay::barColor() const
{
    return m_error ? QColor(255, 0, 0) : QColor(0, 255, 0);
}

QString ProgressDisplay::labelText() const
{
    return m_label->text();
}

bool ProgressDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::Paint) {
        paintBar();
        // Returning true suppresses the child's own painting; paintBar has drawn everything.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressDisplay::paintBar()
{
    QPainter painter(m_picture);
    const QRect area = m_picture->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    // At zero or below, only the background and frame are drawn.
    if (m_fraction <= 0)
        return;
    QRect bar = area.adjusted(1, 1, -1, -1);
    // The fill sits inside the 1-pixel frame, and its width is rounded. For example, a 200-pixel
    // inner area at 0.333 fills int(66.6 + 0.5) = 67 pixels.
    bar.setWidth(int(bar.width() * m_fraction + 0.5));
    painter.fillRect(bar, barColor());
}
