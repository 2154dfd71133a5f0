/*
 * TrendChart keeps timed samples of each sensor and of the analog count in a TrendBuffer and draws
 * them with one value axis per unit and a wall-clock time axis. Sample times are milliseconds of a
 * monotonic clock since construction, and timeOf adds them to the start time. A timer redraws when
 * the buffer says a redraw is due, and control changes redraw at once. Until the user picks a time
 * window, the window fits the data's span. Each series is drawn as pooled line stretches that are
 * reused or hidden, never removed.
 */
#include "ui/trendchart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>

namespace {

// About two points per pixel of a wide chart.
constexpr int kMaxDrawnPoints = 400;
// Stretches drawn per series; older ones go first when a flaky line breaks
// it more often than that.
constexpr int kMaxSegments = 64;

// The list's order sets each series' index in the buffer: sensors by index, then A2D last.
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
    , m_lines(trendscale::kSeriesCount)
    , m_linesUsed(trendscale::kSeriesCount, 0)
    , m_window(new QComboBox(this))
    , m_pause(new QCheckBox(tr("Pause"), this))
    , m_clear(new QPushButton(tr("Clear"), this))
{
    setObjectName(QStringLiteral("TrendChart"));
    // The clock and the start time are taken together, so an elapsed time maps onto the wall
    // clock.
    m_clock.start();
    m_startedAt = QDateTime::currentDateTime();
    m_view->setObjectName(QStringLiteral("TrendView"));
    m_window->setObjectName(QStringLiteral("TrendWindow"));
    m_pause->setObjectName(QStringLiteral("TrendPause"));
    m_clear->setObjectName(QStringLiteral("TrendClear"));

    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(6);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    const std::array<std::pair<QString, Qt::Alignment>, 3> axes = {{
        {QStringLiteral("°C"), Qt::AlignLeft},
        {QStringLiteral("%RH"), Qt::AlignRight},
        {tr("Ω, counts"), Qt::AlignRight},
    }};
    for (std::size_t u = 0; u < axes.size(); ++u) {
        m_axes[u] = new QValueAxis(m_chart);
        m_axes[u]->setTitleText(axes[u].first);
        m_chart->addAxis(m_axes[u], axes[u].second);
    }
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMinimumHeight(220);

    auto *toggles = new QHBoxLayout;
    for (int s = 0; s < m_buffer.seriesCount(); ++s) {
        auto *shown = new QCheckBox(m_buffer.name(s), this);
        shown->setObjectName(QStringLiteral("TrendShow_%1").arg(s));
        // Resistances and raw counts are in the thousands: off at first, so
        // the chart opens on temperatures and humidity.
        shown->setChecked(trendscale::kSeriesUnits[s] != trendscale::Unit::Raw);
        // A swatch of the line's colour; the name stays in the text colour,
        // readable whatever the palette's lighter colours.
        QPixmap swatch(12, 12);
        swatch.fill(QColor(QLatin1String(trendscale::kSeriesColours[s])));
        shown->setIcon(QIcon(swatch));
        connect(shown, &QCheckBox::toggled, this, &TrendChart::redraw);
        m_shown.push_back(shown);
        toggles->addWidget(shown);
    }
    toggles->addStretch(1);

    // Items show whole minutes and carry the window in milliseconds, so 300000 reads as 5 min.
    for (const int64_t window : trendscale::kWindowsMs)
        m_window->addItem(tr("%1 min").arg(window / 60000), QVariant::fromValue<qint64>(window));
    m_window->setCurrentIndex(0);
    auto *csv = new QPushButton(tr("Export CSV"), this);
    csv->setObjectName(QStringLiteral("TrendExportCsv"));
    auto *png = new QPushButton(tr("Export PNG"), this);
    png->setObjectName(QStringLiteral("TrendExportPng"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_window);
    actions->addStretch(1);
    actions->addWidget(m_pause);
    actions->addWidget(m_clear);
    actions->addWidget(csv);
    actions->addWidget(png);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toggles);
    layout->addWidget(m_view, 1);
    layout->addLayout(actions);

    // activated fires only on a user choice, not on the setCurrentIndex calls in redraw, so
    // auto-fitting stops only when the user picks a window.
    connect(m_window, &QComboBox::activated, this, [this] {
        m_windowChosen = true;
        redraw();
    });
    connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) { m_buffer.setPaused(paused); });
    connect(m_clear, &QPushButton::clicked, this, &TrendChart::clearData);
    connect(csv, &QPushButton::clicked, this, [this] { emit exportRequested(Export::Csv); });
    connect(png, &QPushButton::clicked, this, [this] { emit exportRequested(Export::Png); });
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
    // All sensors share one timestamp, and a reading that is not fresh goes in as NaN, so a stale
    // value is never stored as a number.
    for (int k = 0; k < sensors::kSensorCount; ++k)
        m_buffer.add(k, now, sample.fresh[k] ? double(sample.values[k]) : std::nan(""));
}

// The first argument is ignored; only the count is recorded.
void TrendChart::addAnalog(int, int count)
{
    m_buffer.add(kAnalogSeries, nowMs(), double(count));
}

void TrendChart::clearData()
{
    m_buffer.clear();
    // Clearing also returns the window to fitting the data.
    m_windowChosen = false;
    redraw();
}

void TrendChart::breakLines()
{
    m_buffer.breakLines();
}

int64_t TrendChart::windowMs() const
{
    if (m_windowChosen)
        return m_window->currentData().toLongLong();
    // An empty buffer counts as a span of zero.
    const int64_t earliest = m_buffer.earliestMs();
    return trendscale::fittingWindow(earliest == TrendBuffer::kAll ? 0 : nowMs() - earliest);
}

void TrendChart::setWindowMs(int64_t windowMs)
{
    // Only a window that the combo box lists is taken; any other value is ignored and the mode
    // stays as it was.
    const int index = m_window->findData(QVariant::fromValue<qint64>(windowMs));
    if (index < 0)
        return;
    m_window->setCurrentIndex(index);
    m_windowChosen = true;
    redraw();
}

QList<QLineSeries *> TrendChart::drawnLines(int series) const
{
    QList<QLineSeries *> out;
    // Only the first m_linesUsed lines hold the last redraw's stretches; later pool entries are
    // hidden.
    for (int i = 0; i < m_linesUsed[series]; ++i)
        out << m_lines[series][i];
    return out;
}

QLineSeries *TrendChart::line(int series, int index)
{
    std::vector<QLineSeries *> &pool = m_lines[series];
    // The pool grows on demand: asking for index 2 of an empty pool creates three lines, each in
    // the series colour and attached to the time axis and to its unit's axis.
    while (int(pool.size()) <= index) {
        auto *added = new QLineSeries(m_chart);
        added->setName(m_buffer.name(series));
        QPen pen(QColor(QLatin1String(trendscale::kSeriesColours[series])));
        pen.setWidthF(2);
        added->setPen(pen);
        // Points are replaced as a whole list; OpenGL would cost more to set
        // up than it saves for a few thousand points.
        m_chart->addSeries(added);
        added->attachAxis(m_timeAxis);
        added->attachAxis(m_axes[int(trendscale::kSeriesUnits[series])]);
        pool.push_back(added);
    }
    return pool[index];
}

void TrendChart::redrawIfDue()
{
    // A hidden chart skips redraws; a visible one redraws only when the buffer reports that one is
    // due.
    if (!isVisible())
        return;
    if (m_buffer.takeRedraw(nowMs()))
        redraw();
}

void TrendChart::redraw()
{
    ++m_redraws;
    const qint64 now = nowMs();
    const int64_t window = windowMs();
    const int64_t from = now - window;
    if (!m_windowChosen) {
        // In fitting mode the combo box shows the fitted window when that window is one of its
        // items.
        const int index = m_window->findData(QVariant::fromValue<qint64>(window));
        if (index >= 0)
            m_window->setCurrentIndex(index);
    }
    std::array<double, 3> low;
    std::array<double, 3> high;
    // Each unit's range starts empty, with low at infinity and high at minus infinity, so the
    // first point sets both.
    low.fill(INFINITY);
    high.fill(-INFINITY);
    std::array<bool, 3> used {};
    // The chart's x values are wall-clock milliseconds, as the time axis
    // wants them.
    const double offset = double(m_startedAt.toMSecsSinceEpoch());
    for (int s = 0; s < m_buffer.seriesCount(); ++s) {
        const bool shown = m_shown[s]->isChecked();
        const int unit = int(trendscale::kSeriesUnits[s]);
        // A unit counts as used when any series in it is shown, even one with no points.
        used[unit] = used[unit] || shown;
        QList<QList<QPointF>> segments;
        // A hidden series gets no stretches, so all of its lines are cleared and hidden below.
        if (shown)
            segments = m_buffer.segmentsToDraw(s, from, kMaxDrawnPoints);
        // Only the newest kMaxSegments stretches are kept: with 70, the first 6 are dropped.
        if (segments.size() > kMaxSegments)
            segments.remove(0, segments.size() - kMaxSegments);
        for (int i = 0; i < segments.size(); ++i) {
            for (QPointF &p : segments[i]) {
                low[unit] = std::min(low[unit], p.y());
                high[unit] = std::max(high[unit], p.y());
                // The range is taken from y before x is shifted to epoch milliseconds.
                p.rx() += offset;
            }
            QLineSeries *drawn = line(s, i);
            drawn->replace(segments[i]);
            drawn->setVisible(true);
        }
        // Pool lines past this redraw's count are emptied and hidden but kept for reuse.
        for (int i = int(segments.size()); i < m_linesUsed[s]; ++i) {
            m_lines[s][i]->clear();
            m_lines[s][i]->setVisible(false);
        }
        m_linesUsed[s] = int(segments.size());
    }
    for (int u = 0; u < 3; ++u) {
        // A unit with no points gets the range rounded from 0 to 1.
        const trendscale::Axis axis
            = std::isfinite(low[u]) ? trendscale::roundAxis(low[u], high[u]) : trendscale::roundAxis(0, 1);
        m_axes[u]->setRange(axis.low, axis.high);
        m_axes[u]->setTickCount(axis.intervals() + 1);
        m_axes[u]->setLabelFormat(QStringLiteral("%.%1f").arg(trendscale::decimals(axis)));
        // An axis without a line to read would show a made-up scale.
        m_axes[u]->setVisible(used[u] && std::isfinite(low[u]));
    }
    // Windows longer than the second listed window drop the seconds from the time labels.
    m_timeAxis->setFormat(window > trendscale::kWindowsMs[1] ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    m_timeAxis->setRange(timeOf(from), timeOf(now));
}

QByteArray TrendChart::csv() const
{
    QList<int> shown;
    for (int s = 0; s < m_buffer.seriesCount(); ++s) {
        if (m_shown[s]->isChecked())
            shown << s;
    }
    // The CSV covers the shown series from the start of the current window, with ISO times to the
    // millisecond.
    return trendscale::csv(
        m_buffer, shown, nowMs() - windowMs(), [this](int64_t ms) { return timeOf(ms).toString(Qt::ISODateWithMs); });
}

bool TrendChart::savePng(const QString &path)
{
    // Redraws first so the image holds the latest data; returns whether the PNG was written.
    redraw();
    return m_view->grab().save(path, "PNG");
}
