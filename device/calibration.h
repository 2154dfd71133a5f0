#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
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
    // "Calibrate AOs": ":SC#" at once, for element 0 of the button array only.
    void CommandCalibrate_Click(int index);
    void CommandReadCal_Click(); // selects the page again

    const CalibrationView &view() const { return m_view; }
    void setLocale(const QLocale &locale) { m_locale = locale; }

signals:
    void calibrationShown();

private:
    DeviceLink &m_link;
    Navigation &m_nav;
    QLocale m_locale;
    CalibrationView m_view;
};
