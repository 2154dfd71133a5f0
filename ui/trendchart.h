#pragma once

#include "device/diagnostics.h"
#include "device/trendbuffer.h"
#include "device/trendscale.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The live trend on the diagnostics page: the eight sensor values of every
// sensor pass and the selected converter channel's count, over the last 1,
// 10 or 60 minutes. Temperatures have the left axis, humidity the right one,
// resistances and raw counts an axis of their own; each series has its own
// colour. The points live in a TrendBuffer; the chart is redrawn from it by
// a timer, at most a few times a second whatever the poll rate, and not at
// all while hidden or paused.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAnalogSeries = sensors::kSensorCount; // after the eight sensors
    static constexpr auto kRedrawTick = std::chrono::milliseconds(50);
    enum class Export { Csv, Png };

    explicit TrendChart(QWidget *parent = nullptr);

    void addSensors(const SensorSample &sample);
    void addAnalog(int channel, int count);
    // Another controller: its values are not continued from the last one's.
    void clearData();
    // The polls stopped: the next values start new lines.
    void breakLines();

    // The time window shown; until the user chooses one, the shortest that
    // holds the data.
    int64_t windowMs() const;
    void setWindowMs(int64_t windowMs);

    // The visible data: the series ticked, over the window shown.
    QByteArray csv() const;
    bool savePng(const QString &path);

    const TrendBuffer &buffer() const { return m_buffer; }
    // The benchmark fills it as ten minutes of polling would.
    TrendBuffer &buffer() { return m_buffer; }
    qint64 nowMs() const;
    int redrawCount() const { return m_redraws; }
    // The lines drawn for a series now, one per unbroken stretch.
    QList<QLineSeries *> drawnLines(int series) const;
    QValueAxis *axisOf(trendscale::Unit unit) const { return m_axes[int(unit)]; }

signals:
    void exportRequested(TrendChart::Export format);

private:
    void redrawIfDue();
    void redraw();
    QLineSeries *line(int series, int index);
    QDateTime timeOf(qint64 ms) const;

    TrendBuffer m_buffer;
    QElapsedTimer m_clock;
    QDateTime m_startedAt;
    QTimer m_redrawTimer;
    QChart *m_chart;
    QChartView *m_view;
    QDateTimeAxis *m_timeAxis;
    std::array<QValueAxis *, 3> m_axes {};
    std::vector<std::vector<QLineSeries *>> m_lines; // per series, one per segment
    std::vector<int> m_linesUsed;
    std::vector<QCheckBox *> m_shown;
    QComboBox *m_window;
    bool m_windowChosen = false;
    QCheckBox *m_pause;
    QPushButton *m_clear;
    int m_redraws = 0;
};
