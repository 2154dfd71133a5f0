#include "sim/controllersession.h"

#include <algorithm>

namespace {

// Noise for the garbage fault: never '!' or '#', which would make it look
// like a reply to the tool, nor ':' or '?'.
constexpr char kNoise[] = {'~', 'x', '\0', '\xFF', '\r', '\n', '*', '$'};

// Without pacing, the pieces of a split reply still leave a little apart, so
// that the other end really reads them one by one.
constexpr SimTime kSplitGap = std::chrono::milliseconds(2);

constexpr int kBitsPerCharacter = 10; // 8N1

QByteArray noise(int count)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += kNoise[k % sizeof(kNoise)];
    return bytes;
}

} // namespace

ControllerSession::ControllerSession(const SimOptions &options)
    : m_options(options)
    , m_model(options)
{ }

SimTime ControllerSession::lineTime(qsizetype chars) const
{
    if (m_options.baud <= 0)
        return SimTime {0};
    const int64_t bitMicros = int64_t(chars) * kBitsPerCharacter * 1'000'000;
    return SimTime {(bitMicros + m_options.baud - 1) / m_options.baud};
}

// Every received byte goes through the command framer. The processor's boot
// loader (":SAMBA#", line mode) and the CO2 sensor pass-through (":SZ#") will
// take the bytes here, ahead of the framer, while they are active.
SessionOutput ControllerSession::receive(QByteArrayView bytes, SimTime now)
{
    SessionOutput out;
    if (m_hungUp)
        return out;
    for (const CommandFramer::Frame &frame : m_framer.push(bytes, now)) {
        const int number = ++m_count;
        const QByteArray reply = m_model.handle(frame.command, now);
        const char letter = frame.command.size() > 1 ? frame.command[1] : '\0';
        const bool answered = !reply.isEmpty() && !replyLost(number, letter);
        out.commands.push_back({number, now, frame.command, answered});

        SimTime lastDue = now;
        if (answered)
            lastDue = schedule(noise(m_options.garbageBytes) + reply, frame, now, out.deliveries);
        if (number == m_options.hangUpAfter) {
            out.deliveries.push_back({lastDue, {}, true});
            m_hungUp = true;
            break;
        }
    }
    return out;
}

bool ControllerSession::replyLost(int number, char letter) const
{
    if (m_options.dropEvery > 0 && number % m_options.dropEvery == 0)
        return true;
    if (m_options.silentFrom > 0 && number >= m_options.silentFrom)
        return true;
    return m_options.dropLetters.contains(letter);
}

// The reply cannot end before the command and the reply have both crossed
// the line, nor begin before the command has ended and the controller has
// turned round, nor overlap the previous reply.
SimTime ControllerSession::schedule(
    const QByteArray &reply, const CommandFramer::Frame &frame, SimTime now, std::vector<Delivery> &out)
{
    const qsizetype commandChars = frame.command.size();
    const SimTime replyTime = lineTime(reply.size());
    const SimTime end = std::max({frame.started + lineTime(commandChars + reply.size()) + m_options.turnaround,
        now + m_options.turnaround + replyTime, m_lineFree + replyTime});

    const qsizetype pieces = std::clamp<qsizetype>(m_options.splitPieces, 1, reply.size());
    qsizetype from = 0;
    SimTime previous {0};
    for (qsizetype k = 1; k <= pieces; ++k) {
        const qsizetype to = reply.size() * k / pieces;
        SimTime due = end - lineTime(reply.size() - to);
        if (k > 1)
            due = std::max(due, previous + kSplitGap);
        out.push_back({due, reply.sliced(from, to - from), false});
        previous = due;
        from = to;
    }
    m_lineFree = previous;
    return previous;
}
