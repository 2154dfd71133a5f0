#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>

class DeviceLink;
class Navigation;
struct RegisterTables;

// The calibration page's controls as plain values.
struct CalibrationFields
{
    static constexpr int kTrimCount = 5; // TextSensorTrim 0..4: registers 1A..1E
    static constexpr int kFilterCount = 7; // Combofilter 0..6

    std::array<QString, kTrimCount> TextSensorTrim;
    // Rows Temperature, Humidity, CO2, Lux, Outside, Floor, Network; the item
    // index, -1 nothing selected.
    std::array<int, kFilterCount> Combofilter {};
};

// What ShowCalibration puts on the page.
struct CalibrationView
{
    QStringList Listcal; // eight lines, name, tab, value
    bool calibrateEnabled = false; // "Calibrate AOs": register 01 bits 14..17
    CalibrationFields fields;
    int ComboScreenRate = -1; // 0 "Fast", 1 "Medium", 2 "Slow"; -1 keeps the selection
};

namespace calibration {

// The filter lists hold "None", "10s", "20s", "30s", "60s", "120s", "240s";
// the register byte holds the seconds. Anything else maps to 0 both ways.
int16_t FilterSecondsToIndex(int16_t seconds);
int16_t FilterIndexToSeconds(int16_t index);
QStringList filterCaptions();

QStringList readCommands(); // ReadCalibration's 18 commands
CalibrationView ShowCalibration(RegisterTables &tables, const QLocale &locale = QLocale());

// Puts the trims (when the text is a number, the locale's decimal separator
// or a point, no group separators) and the filter seconds into RTable and
// returns the nine commands: writes of 1A..20, ":SF#", ":SR#". Register 20
// byte 3 keeps its value.
QStringList sensorSettingsCommands(RegisterTables &tables, const CalibrationFields &fields);
// ":D0A" + 0, 1 or 2 ("Fast" for anything else) and ":SR#".
QStringList screenRateCommands(int index);

} // namespace calibration

// The calibration page (tab 4): read on selection, fill when a sequence ends
// while it is shown, and its three buttons.
class CalibrationPage : public QObject
{
    Q_OBJECT
public:
    CalibrationPage(DeviceLink &link, Navigation &nav, QObject *parent = nullptr);

    void installHooks();

    void ReadCalibration();
    void ShowCalibration();
    void WriteSensorSettings(const CalibrationFields &fields);
    void WriteScreenRate(int index);
    // "Calibrate AOs": ":SC#" at once, for element 0 of the button array
    // only. Once the controller has had the time it takes to measure its
    // outputs, registers 10..17 are read again and outputCalibrationRead()
    // reports them beside the values from before.
    void CommandCalibrate_Click(int index);
    static constexpr auto kCalibrationWait = std::chrono::milliseconds(3000);
    void setCalibrationWait(std::chrono::milliseconds wait) { m_resultTimer.setInterval(wait); }
    void CommandReadCal_Click(); // selects the page again

    const CalibrationView &view() const { return m_view; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

signals:
    void calibrationShown();
    // The output calibration read back after "Calibrate AOs": one line per
    // register 10..17, name, tab, the value before and the value now;
    // complete is false when a register did not answer.
    void outputCalibrationRead(const QStringList &lines, bool complete);

private:
    void readOutputCalibration();
    void sequenceEnded();

    DeviceLink &m_link;
    Navigation &m_nav;
    QLocale m_locale;
    CalibrationView m_view;
    std::array<int32_t, 8> m_before {}; // registers 10..17 before the calibration
    QTimer m_resultTimer;
    quint64 m_resultSequence = 0; // the read of 10..17 on the line, 0 none
};
