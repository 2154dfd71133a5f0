/*
 * Models the CO2 sensor pass-through as a queue of outgoing lines kept sorted by ready time.
 * pass() feeds bytes to the sensor model and queues its answers, and stream level lines are added
 * up to each time given. collect() releases what is due, gathered and split as the options say,
 * and stop() drops unfinished input and queued lines.
 */
#include "sim/sensorpassthrough.h"

#include <algorithm>

namespace {

constexpr char kLeave = '!';
// A command line longer than this is noise; the sensor forgets it.
constexpr int kMaxCommandLine = 64;
// The pieces of a split line leave a little apart, so that the other end
// really reads them one by one.
constexpr SimTime kPieceGap = std::chrono::milliseconds(2);

} // namespace

SensorPassThrough::SensorPassThrough(const SimOptions &options)
    : m_options(options)
    , m_sensor(options)
{ }

void SensorPassThrough::enter(SimTime now)
{
    m_active = true;
    m_input.clear();
    m_nextLevel = now + m_options.co2StreamInterval;
}

void SensorPassThrough::stop()
{
    m_active = false;
    m_input.clear();
    m_lines.clear();
}

QByteArrayView SensorPassThrough::pass(QByteArrayView bytes, SimTime now)
{
    // Stream lines due by now go in first, so they come before answers that have an equal ready
    // time.
    queueStreamLines(now);
    const qsizetype leave = bytes.indexOf(kLeave);
    const QByteArrayView forSensor = leave < 0 ? bytes : bytes.first(leave);
    for (char c : forSensor) {
        if (c != '\n') {
            if (c != '\r')
                m_input += c;
            // Past 64 characters the line is emptied and starts over, so its tail arrives as a
            // shorter command.
            if (m_input.size() > kMaxCommandLine)
                m_input.clear();
            continue;
        }
        if (!m_input.isEmpty()) {
            const bool wasStreaming = m_sensor.streaming();
            // Only "P " lines wait for the echo delay: a turnaround of 2 ms and an echo delay of
            // 50 ms put that answer 52 ms after its LF.
            const SimTime delay = m_input.startsWith("P ") ? m_options.co2EchoDelay : SimTime {0};
            queueLine(now + m_options.turnaround + delay, m_sensor.handle(m_input, now));
            // When this command switches streaming on, the level timer restarts, so no burst of
            // overdue levels is queued for the time streaming was off.
            if (!wasStreaming && m_sensor.streaming())
                m_nextLevel = now + m_options.co2StreamInterval;
        }
        m_input.clear();
    }
    if (leave < 0)
        return {};
    // Lines the sensor has not sent yet stay with it.
    stop();
    return bytes.sliced(leave + 1);
}

void SensorPassThrough::queueLine(SimTime ready, QByteArray line)
{
    // The line goes after any lines with the same time, so lines with equal times leave in the
    // order they arrived.
    const auto later = std::upper_bound(m_lines.begin(), m_lines.end(), ready,
        [](SimTime t, const std::pair<SimTime, QByteArray> &l) { return t < l.first; });
    m_lines.insert(later, {ready, std::move(line)});
}

void SensorPassThrough::queueStreamLines(SimTime upTo)
{
    // A zero interval would loop for ever below, so it means no stream.
    if (!m_active || !m_sensor.streaming() || m_options.co2StreamInterval <= SimTime {0})
        return;
    while (m_nextLevel <= upTo) {
        queueLine(m_nextLevel, m_sensor.levelLine(m_nextLevel));
        m_nextLevel += m_options.co2StreamInterval;
    }
}

std::optional<SimTime> SensorPassThrough::nextDue() const
{
    if (!m_active)
        return std::nullopt;
    std::optional<SimTime> next;
    if (!m_lines.empty())
        next = m_lines.front().first + m_options.co2Gather;
    if (m_sensor.streaming() && m_options.co2StreamInterval > SimTime {0})
        next = std::min(next.value_or(m_nextLevel), m_nextLevel);
    return next;
}

std::vector<SensorPassThrough::Output> SensorPassThrough::collect(SimTime now)
{
    std::vector<Output> out;
    queueStreamLines(now);
    while (!m_lines.empty() && m_lines.front().first + m_options.co2Gather <= now) {
        // Everything ready within the window of the first line goes out
        // with it; without a window that is the one line.
        const SimTime due = m_lines.front().first + m_options.co2Gather;
        QByteArray bytes;
        do {
            bytes += m_lines.front().second;
            m_lines.pop_front();
        } while (m_options.co2Gather > SimTime {0} && !m_lines.empty() && m_lines.front().first <= due);
        split(due, bytes, out);
    }
    return out;
}

void SensorPassThrough::split(SimTime due, const QByteArray &bytes, std::vector<Output> &out) const
{
    // Piece k ends at size*k/pieces: 10 bytes in 3 pieces give 3, 3 and 4 bytes, sent 2 ms apart.
    const qsizetype pieces = std::clamp<qsizetype>(m_options.co2SplitPieces, 1, bytes.size());
    qsizetype from = 0;
    for (qsizetype k = 1; k <= pieces; ++k) {
        const qsizetype to = bytes.size() * k / pieces;
        out.push_back({due + (k - 1) * kPieceGap, bytes.sliced(from, to - from)});
        from = to;
    }
}
