/*
 * Builds one space-separated data log row per sensor pass. dataRow formats the time, an optional
 * CO2 level and five of the eight sensor values, and puts "-" in the columns that have no source.
 * SensorDataLog calls it from the diagnostics page's sensorPass signal, and only while the message
 * log's data log is open.
 */
#include "device/sensordatalog.h"

#include "link/messagelog.h"

namespace sensordatalog {

namespace {

const QString kNoValue = QStringLiteral("-");

// Frame positions of the logged sensors (see sensors::kSensors).
constexpr int kAmbientT = 0;
constexpr int kRI1 = 3;
constexpr int kRI2 = 4;
constexpr int kChipcapH = 5;

QString number(double value)
{
    return QString::number(value, 'f', 3);
}

// A value that this pass did not refresh (fresh[k] false) prints as "-" rather than its stale
// number.
QString sensorColumn(const SensorSample &sample, int k)
{
    return sample.fresh[k] ? number(double(sample.values[k])) : kNoValue;
}

} // namespace

QString dataRow(const QDateTime &time, const SensorSample &sample, std::optional<double> co2)
{
    const QStringList columns {
        time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), co2 ? number(*co2) : kNoValue,
        sensorColumn(sample, kAmbientT), sensorColumn(sample, kChipcapH),
        kNoValue, // Lux
        sensorColumn(sample, kRI1), sensorColumn(sample, kRI2),
        kNoValue, // SP
        kNoValue, // DIs
    };
    return columns.join(QLatin1Char(' '));
}

} // namespace sensordatalog

SensorDataLog::SensorDataLog(DiagnosticsPage &page, MessageLog &log, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    connect(&page, &DiagnosticsPage::sensorPass, this, &SensorDataLog::onSensorPass);
}

void SensorDataLog::onSensorPass(const SensorSample &sample)
{
    if (!m_log.dataLogOpen())
        return;
    // Setting a CO2 source is optional; when none was set, the CO2 column is "-".
    m_log.writeDataRow(sensordatalog::dataRow(m_clock(), sample, m_co2 ? m_co2() : std::nullopt));
}
