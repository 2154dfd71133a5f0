#include "ui/trendchart.h"

#include <QCheckBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>

namespace {

// About two points per pixel of a wide chart.
constexpr int kMaxDrawnPoints = 400;

QStringList seriesNames()
{
    QStringList names;
    for (int k = 0; k < sensors::kSensorCount; ++k)
        names << sensors::label(k);
    names << QStringLiteral("A2D");
    return names;
}

} // namespace

TrendChart::TrendChart(QWidget *parent)
    : QWidget(parent)
    , m_buffer(seriesNames())
    , m_chart(new QChart)
    , m_view(new QChartView(m_chart, this))
    , m_timeAxis(new QDateTimeAxis(m_chart))
    , m_valueAxis(new QValueAxis(m_chart))
    , m_pause(new QCheckBox(tr("Pause"), this))
    , m_clear(new QPushButton(tr("Clear"), this))
{
    setObjectName(QStringLiteral("TrendChart"));
    m_clock.start();
    m_startedAt = QDateTime::currentDateTime();
    m_view->setObjectName(QStringLiteral("TrendView"));
    m_pause->setObjectName(QStringLiteral("TrendPause"));
    m_clear->setObjectName(QStringLiteral("TrendClear"));

    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(6);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMinimumHeight(180);

    auto *toggles = new QHBoxLayout;
    for (int s = 0; s < m_buffer.seriesCount(); ++s) {
        auto *series = new QLineSeries(m_chart);
        series->setName(m_buffer.name(s));
        // Points are replaced as a whole list; OpenGL would cost more to set
        // up than it saves for a few thousand points.
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_valueAxis);
        m_series.push_back(series);

        auto *shown = new QCheckBox(m_buffer.name(s), this);
        shown->setObjectName(QStringLiteral("TrendShow_%1").arg(s));
        // Resistances and raw counts are in the thousands: off at first, so
        // the temperatures and humidity keep a readable scale.
        const bool large = s == 3 || s == 4 || s == 6 || s == kAnalogSeries;
        shown->setChecked(!large);
        series->setVisible(!large);
        shown->setStyleSheet(QStringLiteral("color: %1").arg(series->color().name()));
        connect(shown, &QCheckBox::toggled, this, [this, s](bool on) {
            m_series[s]->setVisible(on);
            redraw();
        });
        m_shown.push_back(shown);
        toggles->addWidget(shown);
    }
    toggles->addStretch(1);
    toggles->addWidget(m_pause);
    toggles->addWidget(m_clear);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toggles);
    layout->addWidget(m_view, 1);

    connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) { m_buffer.setPaused(paused); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_buffer.clear();
        redraw();
    });
    m_redrawTimer.setInterval(kRedrawTick);
    connect(&m_redrawTimer, &QTimer::timeout, this, &TrendChart::redrawIfDue);
    m_redrawTimer.start();
    redraw();
}

qint64 TrendChart::nowMs() const
{
    return m_clock.elapsed();
}

QDateTime TrendChart::timeOf(qint64 ms) const
{
    return m_startedAt.addMSecs(ms);
}

void TrendChart::addSensors(const SensorSample &sample)
{
    const qint64 now = nowMs();
    for (int k = 0; k < sensors::kSensorCount; ++k) {
        if (sample.fresh[k])
            m_buffer.add(k, now, double(sample.values[k]));
    }
}

void TrendChart::addAnalog(int, int count)
{
    m_buffer.add(kAnalogSeries, nowMs(), double(count));
}

void TrendChart::redrawIfDue()
{
    if (!isVisible())
        return;
    if (m_buffer.takeRedraw(nowMs()))
        redraw();
}

void TrendChart::redraw()
{
    ++m_redraws;
    const qint64 now = nowMs();
    double low = INFINITY;
    double high = -INFINITY;
    // The chart's x values are wall-clock milliseconds, as the time axis
    // wants them.
    const double offset = double(m_startedAt.toMSecsSinceEpoch());
    for (int s = 0; s < m_buffer.seriesCount(); ++s) {
        QList<QPointF> points = m_buffer.pointsToDraw(s, kMaxDrawnPoints);
        for (QPointF &p : points) {
            if (m_series[s]->isVisible()) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
            p.rx() += offset;
        }
        m_series[s]->replace(points);
    }
    if (!std::isfinite(low)) {
        low = 0;
        high = 1;
    }
    const double pad = std::max((high - low) * 0.05, 0.5);
    m_valueAxis->setRange(low - pad, high + pad);
    m_timeAxis->setRange(timeOf(now - TrendBuffer::kWindowMs), timeOf(now));
}
