/*
 * Answers the CO2 sensor's text commands: handle splits a command on spaces, picks the case by
 * word count and key, and builds each answer with line and dec5, which pad every field to five
 * zero-filled digits. Parameter bytes live in a fixed 100-byte array filled at construction,
 * memory bytes in a sparse map that reads 0 where unset. The level is the controller's live CO2
 * value plus an offset that "G" accumulates, so levelLine and handle share that calibration state.
 */
#include "sim/co2sensor.h"

#include "sim/livevalues.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kLiveCo2 = 0; // the controller's own CO2 reading, I 00
constexpr int kRawOffset = -14; // the unfiltered reading runs a little apart
constexpr int kMaxField = 99999;

QByteArray dec5(int value)
{
    // Clamping first keeps every field at five digits: a raw reading below zero, such as level 10
    // with the -14 offset, prints as "00000".
    return QStringLiteral("%1").arg(std::clamp(value, 0, kMaxField), 5, 10, QLatin1Char('0')).toLatin1();
}

QByteArray line(char key, int v)
{
    return ' ' + QByteArray(1, key) + ' ' + dec5(v) + "\r\n";
}

QByteArray line(char key, int v, int w)
{
    return ' ' + QByteArray(1, key) + ' ' + dec5(v) + ' ' + dec5(w) + "\r\n";
}

// A decimal number without sign, at most five digits; -1 otherwise.
int number(QByteArrayView text)
{
    // More than five digits is refused, so toInt cannot overflow and the value fits a field; "" or
    // "-1" give -1, which callers treat as a refusal.
    if (text.isEmpty() || text.size() > 5)
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return QByteArray(text.data(), text.size()).toInt();
}

const QByteArray kRefused = line('?', 0);

} // namespace

Co2SensorModel::Co2SensorModel(const SimOptions &options)
    : m_filter(options.co2Filter)
{
    // Stores a 16-bit value high byte first: 12096 becomes 47 at high and 64 at high + 1 (47 * 256
    // + 64).
    const auto pair = [this](int high, int value) {
        m_params[high] = uint8_t(value / 256);
        m_params[high + 1] = uint8_t(value % 256);
    };
    pair(3, 12096); // first calibration after 1 day of the 8-day interval
    pair(5, 13824); // 8 days
    m_params[7] = 1; // automatic calibration enabled
    pair(8, 400); // calibration concentration, ppm
    pair(10, 400); // ambient concentration, ppm
    pair(12, 500);
    m_params[16] = 50; // proportion
    pair(17, 100); // threshold, ppm
    m_memory = {{69, 5}, {82, 1}, {83, 44}, {84, 0}, {85, 17}};
}

int Co2SensorModel::level(SimTime now) const
{
    return int(std::lround(livevalues::liveValue(kLiveCo2, now))) + m_calibration;
}

QByteArray Co2SensorModel::levelLine(SimTime now) const
{
    const int filtered = level(now);
    // With the -14 offset a level of 612 gives " Z 00612 z 00598".
    return ' ' + QByteArray("Z ") + dec5(filtered) + " z " + dec5(filtered + kRawOffset) + "\r\n";
}

QByteArray Co2SensorModel::handle(QByteArrayView command, SimTime now)
{
    // split always yields at least one word, so first() is never empty-list access; a doubled
    // space yields an empty word and the command is refused.
    const QList<QByteArray> words = QByteArray(command.data(), command.size()).split(' ');
    const QByteArray &key = words.first();
    if (words.size() == 1) {
        if (key == "a")
            return line('a', m_filter);
        if (key == "G") {
            // The reading now is taken to be the ambient concentration.
            const int ambient = m_params[10] * 256 + m_params[11];
            // Because level() already includes m_calibration, adding the difference makes the
            // level read exactly the ambient value now: ambient 400 and a reading of 430 add -30.
            m_calibration += ambient - level(now);
            return line('G', 0);
        }
        if (key == "@")
            return line('@', 103, 17);
        if (key == "*")
            return line('*', 1);
        return kRefused;
    }
    if (words.size() == 2) {
        // number() gives -1 for anything not a plain decimal, so the n >= 0 tests below refuse it.
        const int n = number(words[1]);
        if (key == "K" && (n == 0 || n == 1)) {
            m_streaming = n == 1;
            return line('K', n);
        }
        if (key == "A" && n >= 0) {
            m_filter = n;
            return line('A', m_filter);
        }
        // The bound keeps n inside the 100-byte parameter array.
        if (key == "p" && n >= 0 && n < int(m_params.size()))
            return line('p', n, m_params[n]);
        if (key == "R" && n >= 0) {
            const auto byte = m_memory.find(n);
            return line('R', n, byte == m_memory.end() ? 0 : byte->second);
        }
        return kRefused;
    }
    if (words.size() == 3 && key == "P")
        return setParameter(words[1], words[2]);
    return kRefused;
}

QByteArray Co2SensorModel::setParameter(QByteArrayView address, QByteArrayView value)
{
    const int a = number(address);
    const int v = number(value);
    // A parameter is one byte, so values above 255 are refused rather than truncated.
    if (a < 0 || a >= int(m_params.size()) || v < 0 || v > 255)
        return kRefused;
    m_params[a] = uint8_t(v);
    return line('P', a, v);
}
