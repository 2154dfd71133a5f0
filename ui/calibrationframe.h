#pragma once

#include <QWidget>
#include <array>

class CalibrationPage;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// FrameCal, the calibration page: the analogue output results ("0-10V
// Ouputs"), the sensor trims and filters ("Sensor Characteristics") and the
// screen refresh rate ("Display"). It shows what CalibrationPage computes
// and forwards the clicks; the captions are the stored English texts.
class CalibrationFrame : public QWidget
{
    Q_OBJECT
public:
    CalibrationFrame(CalibrationPage &page, QWidget *parent = nullptr);

signals:
    // "Calibrate AOs": the window asks before the controller calibrates.
    void calibrateClicked();

private:
    QWidget *buildOutputsFrame();
    QWidget *buildSensorFrame();
    QWidget *buildDisplayFrame();
    void showCalibration();

    CalibrationPage &m_page;
    QListWidget *m_list = nullptr;
    QPushButton *m_calibrate = nullptr;
    std::array<QLineEdit *, 5> m_trims {};
    std::array<QComboBox *, 7> m_filters {};
    QComboBox *m_screenRate = nullptr;
};
