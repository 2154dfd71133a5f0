#pragma once

#include "device/diagnostics.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MessageLog;

// The rows under the data log's header "timestamp CO2 Temp Hum Lux RI1 RI2 SP
// DIs": one per completed sensor poll pass, in the header's column order and
// separated by spaces as the header is. Sources:
//   timestamp  local time, ISO 8601 with milliseconds
//   CO2        the CO2 page's last level, when that page has one
//   Temp       I 04 "AmbientT"
//   Hum        I 03 "ChipcapH"
//   RI1, RI2   I 06, I 07
//   Lux, SP, DIs  no source on the sensors frame: "-"
// A value whose command went unanswered in the pass is "-" too, rather than
// the previous pass's value written again under a new time. Numbers use a
// point and 3 decimals whatever the user's locale, so the file reads the same
// everywhere.
namespace sensordatalog {

QString dataRow(const QDateTime &time, const SensorSample &sample, std::optional<double> co2);

} // namespace sensordatalog

// Writes a row for every sensor pass while the data log is open.
class SensorDataLog : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    using Co2Source = std::function<std::optional<double>()>;

    SensorDataLog(DiagnosticsPage &page, MessageLog &log, QObject *parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The CO2 page's current level; without one the column stays "-".
    void setCo2Source(Co2Source source) { m_co2 = std::move(source); }

private:
    void onSensorPass(const SensorSample &sample);

    MessageLog &m_log;
    Clock m_clock;
    Co2Source m_co2;
};
