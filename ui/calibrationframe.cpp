/*
 * Builds the calibration page from three group boxes and keeps them in step with a
 * CalibrationPage. The widgets read nothing on their own: each refresh comes through the page's
 * calibrationShown signal and copies the page's view into the controls. Button clicks gather the
 * current control values and hand them to the page's write methods. The calibrate click is
 * different: it leaves as this widget's own signal instead of going to the page.
 */
#include "ui/calibrationframe.h"

#include "device/calibration.h"
#include "ui/namedwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The outputs frame takes the left half and the sensor and display frames share the right half;
// both halves have stretch 1.
CalibrationFrame::CalibrationFrame(CalibrationPage &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("FrameCal"));
    auto *right = new QVBoxLayout;
    right->addWidget(buildSensorFrame());
    right->addWidget(buildDisplayFrame());
    right->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildOutputsFrame(), 1);
    layout->addLayout(right, 1);
    // Every time the page reports a new calibration view, all controls are reloaded from it.
    connect(&page, &CalibrationPage::calibrationShown, this, &CalibrationFrame::showCalibration);
}

QWidget *CalibrationFrame::buildOutputsFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("0-10V Ouputs"), this);
    frame->setObjectName(QStringLiteral("Frame10"));
    m_list = new QListWidget(frame);
    m_list->setObjectName(QStringLiteral("Listcal"));
    m_calibrate = namedButton(QStringLiteral("CommandCalibrate_0"), QStringLiteral("Calibrate AOs"), frame);
    // The button starts disabled and only showCalibration turns it on, from the view's
    // calibrateEnabled flag.
    m_calibrate->setEnabled(false);
    auto *read = namedButton(QStringLiteral("CommandReadCal"), QStringLiteral("Read"), frame);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(read);
    buttons->addWidget(m_calibrate);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    // Read goes straight to the page, while Calibrate goes out through calibrateClicked so the
    // owner can step in first.
    connect(read, &QPushButton::clicked, &m_page, &CalibrationPage::CommandReadCal_Click);
    connect(m_calibrate, &QPushButton::clicked, this, &CalibrationFrame::calibrateClicked);
    return frame;
}

QWidget *CalibrationFrame::buildSensorFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Sensor Characteristics"), this);
    frame->setObjectName(QStringLiteral("Frame12"));
    auto *grid = new QGridLayout(frame);
    // Columns: row title, trim A, B, C, filter. Label13 4 and 5 title the
    // trim and filter columns; Label17 0..2 the three temperature trims.
    grid->addWidget(namedLabel(QStringLiteral("Label13_4"), QStringLiteral("Trim"), frame), 0, 1, 1, 3);
    grid->addWidget(namedLabel(QStringLiteral("Label13_5"), QStringLiteral("Filter"), frame), 0, 4);
    const char *const abc[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        grid->addWidget(namedLabel(QStringLiteral("Label17_%1").arg(i), QLatin1String(abc[i]), frame), 1, 1 + i);

    // The label names use the first number, not the row position, so the names run Label13_0 to
    // Label13_3 and then 6, 7 and 8. Numbers 4 and 5 are left out because they title the trim and
    // filter columns.
    const std::pair<int, const char *> rows[]
        = {{0, "Temperature"}, {1, "Humidity"}, {2, "CO2"}, {3, "Lux"}, {6, "Outside"}, {7, "Floor"}, {8, "Network"}};
    for (int r = 0; r < 7; ++r) {
        grid->addWidget(
            namedLabel(QStringLiteral("Label13_%1").arg(rows[r].first), QLatin1String(rows[r].second), frame), 2 + r,
            0);
        // The filter combos are numbered by row position instead, so Combofilter_4 sits on the
        // "Outside" row, which is labelled Label13_6.
        m_filters[r] = new QComboBox(frame);
        m_filters[r]->setObjectName(QStringLiteral("Combofilter_%1").arg(r));
        m_filters[r]->addItems(calibration::filterCaptions());
        grid->addWidget(m_filters[r], 2 + r, 4);
    }
    for (int i = 0; i < 5; ++i) {
        m_trims[i] = new QLineEdit(QStringLiteral("0.0"), frame);
        m_trims[i]->setObjectName(QStringLiteral("TextSensorTrim_%1").arg(i));
        m_trims[i]->setMaximumWidth(90);
    }
    // Temperature row: A (4), B (3), C (0); humidity and CO2 in column C.
    grid->addWidget(m_trims[4], 2, 1);
    grid->addWidget(m_trims[3], 2, 2);
    grid->addWidget(m_trims[0], 2, 3);
    grid->addWidget(m_trims[1], 3, 3);
    grid->addWidget(m_trims[2], 4, 3);

    auto *set = namedButton(QStringLiteral("CommandSetTrim"), QStringLiteral("Set "), frame);
    grid->addWidget(set, 9, 4);
    // Set sends all five trim texts exactly as typed, with no parsing here, and all seven filter
    // indices. A filter with nothing selected is sent as -1.
    connect(set, &QPushButton::clicked, this, [this] {
        CalibrationFields fields;
        for (int i = 0; i < 5; ++i)
            fields.TextSensorTrim[i] = m_trims[i]->text();
        for (int r = 0; r < 7; ++r)
            fields.Combofilter[r] = m_filters[r]->currentIndex();
        m_page.WriteSensorSettings(fields);
    });
    return frame;
}

QWidget *CalibrationFrame::buildDisplayFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Display"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    m_screenRate = new QComboBox(frame);
    m_screenRate->setObjectName(QStringLiteral("ComboScreenRate"));
    m_screenRate->addItems({QStringLiteral("Fast"), QStringLiteral("Medium"), QStringLiteral("Slow")});
    // No rate is selected until a view carries a non-negative rate.
    m_screenRate->setCurrentIndex(-1);
    auto *set = namedButton(QStringLiteral("CommandSetScreenRate"), QStringLiteral("Set"), frame);
    auto *layout = new QHBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("Screen Refresh Rate"), frame));
    layout->addWidget(m_screenRate);
    layout->addWidget(set);
    // If the user has picked nothing, the current index of -1 is written as it is.
    connect(set, &QPushButton::clicked, this, [this] { m_page.WriteScreenRate(m_screenRate->currentIndex()); });
    return frame;
}

void CalibrationFrame::showCalibration()
{
    const CalibrationView &v = m_page.view();
    // The list is cleared first so that each view replaces the previous results instead of adding
    // to them.
    m_list->clear();
    m_list->addItems(v.Listcal);
    m_calibrate->setEnabled(v.calibrateEnabled);
    for (int i = 0; i < 5; ++i)
        m_trims[i]->setText(v.fields.TextSensorTrim[i]);
    for (int r = 0; r < 7; ++r)
        m_filters[r]->setCurrentIndex(v.fields.Combofilter[r]);
    // A negative rate in the view leaves whatever rate was already selected.
    if (v.ComboScreenRate >= 0)
        m_screenRate->setCurrentIndex(v.ComboScreenRate);
}
