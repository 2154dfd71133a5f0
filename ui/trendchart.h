#pragma once

#include "device/diagnostics.h"
#include "device/trendbuffer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QPushButton;

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The live trend on the diagnostics page: the eight sensor values of every
// sensor pass and the selected converter channel's count, over the last ten
// minutes. The points live in a TrendBuffer; the chart is redrawn from it by
// a timer, at most a few times a second whatever the poll rate, and not at
// all while hidden or paused.
class TrendChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAnalogSeries = sensors::kSensorCount; // after the eight sensors
    static constexpr auto kRedrawTick = std::chrono::milliseconds(50);

    explicit TrendChart(QWidget *parent = nullptr);

    void addSensors(const SensorSample &sample);
    void addAnalog(int channel, int count);

    const TrendBuffer &buffer() const { return m_buffer; }
    // The benchmark fills it as ten minutes of polling would.
    TrendBuffer &buffer() { return m_buffer; }
    qint64 nowMs() const;
    int redrawCount() const { return m_redraws; }

private:
    void redrawIfDue();
    void redraw();
    QDateTime timeOf(qint64 ms) const;

    TrendBuffer m_buffer;
    QElapsedTimer m_clock;
    QDateTime m_startedAt;
    QTimer m_redrawTimer;
    QChart *m_chart;
    QChartView *m_view;
    QDateTimeAxis *m_timeAxis;
    QValueAxis *m_valueAxis;
    std::vector<QLineSeries *> m_series;
    std::vector<QCheckBox *> m_shown;
    QCheckBox *m_pause;
    QPushButton *m_clear;
    int m_redraws = 0;
};
