#include "sim/controllersession.h"

#include "co2/co2protocol.h"
#include "device/registermap.h"
#include "link/serialport.h"
#include "sim/firmwareimage.h"

#include <algorithm>

namespace {

// Noise for the garbage fault: never '!' or '#', which would make it look
// like a reply to the tool, nor ':' or '?'.
constexpr char kNoise[] = {'~', 'x', '\0', '\xFF', '\r', '\n', '*', '$'};

// Without pacing, the pieces of a split reply still leave a little apart, so
// that the other end really reads them one by one.
constexpr SimTime kSplitGap = std::chrono::milliseconds(2);

constexpr int kBitsPerCharacter = 10; // 8N1

// The reset causes the status word reports after a restart.
constexpr uint8_t kPoweredUp = 0;
constexpr uint8_t kResetBySoftware = 3;

// How long the boot loader waits in an XMODEM transfer for the other end's
// next step before it takes commands again.
constexpr SimTime kTransferGivenUp = std::chrono::seconds(2);

// The firmware the simulated controller leaves the factory with.
constexpr qsizetype kFactoryImageSize = 4096;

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
    , m_sensor(options)
    , m_flash(processorLayout(options.chipWord), options.corruptPage)
    , m_firmwareVersion(options.firmwareVersion)
{
    m_flash.load(firmwareimage::make(options.firmwareVersion, kFactoryImageSize));
}

SimTime ControllerSession::lineTime(qsizetype chars) const
{
    if (m_options.baud <= 0)
        return SimTime {0};
    const int64_t bitMicros = int64_t(chars) * kBitsPerCharacter * 1'000'000;
    return SimTime {(bitMicros + m_options.baud - 1) / m_options.baud};
}

// While the controller's firmware runs, bytes go through the command framer
// one by one, so that the bytes after ":SAMBA#" in the same arrival already
// reach the boot loader, and those after ":SZ#" the CO2 sensor, which has
// them until its "!".
SessionOutput ControllerSession::receive(QByteArrayView bytes, SimTime now, int lineRate)
{
    SessionOutput out;
    if (m_hungUp)
        return out;
    powerCycleIfDue(now);
    while (!bytes.isEmpty() && !m_hungUp) {
        switch (m_personality) {
        case Personality::Controller:
            if (m_sensor.active())
                bytes = m_sensor.pass(bytes, now);
            else
                bytes = bytes.sliced(receiveByController(bytes, now, out));
            break;
        case Personality::BootLoader:
            if (lineRate == 0 || lineRate == kBootLoaderBaud)
                receiveByBootLoader(bytes, now, out);
            bytes = {};
            break;
        case Personality::Silent:
            bytes = {};
            break;
        }
    }
    return out;
}

SessionOutput ControllerSession::unprompted(SimTime now)
{
    SessionOutput out;
    if (m_hungUp || m_personality != Personality::Controller)
        return out;
    for (SensorPassThrough::Output &written : m_sensor.collect(now))
        out.deliveries.push_back({written.due, std::move(written.bytes), false});
    return out;
}

std::optional<SimTime> ControllerSession::nextUnprompted() const
{
    if (m_hungUp || m_personality != Personality::Controller)
        return std::nullopt;
    return m_sensor.nextDue();
}

ControllerSession::Personality ControllerSession::personality(SimTime now)
{
    powerCycleIfDue(now);
    return m_personality;
}

// Returns how many bytes the controller took: all of them, or those through
// ":SAMBA#".
qsizetype ControllerSession::receiveByController(QByteArrayView bytes, SimTime now, SessionOutput &out)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        for (const CommandFramer::Frame &frame : m_framer.push(bytes.sliced(i, 1), now)) {
            const int number = ++m_count;
            // The firmware restarts into the boot loader without an answer.
            if (frame.command == ":SAMBA#" && !m_model.isRestarting(now)) {
                out.commands.push_back({number, now, frame.command, false});
                enterBootLoader();
                return i + 1;
            }
            // A controller with the CO2 sensor passes the line through to
            // it; the command itself has no answer.
            if (frame.command == co2::kEnterPassThrough
                && regmap::hasFeature(int32_t(m_options.productConfig), regmap::Co2) && !m_model.isRestarting(now)) {
                out.commands.push_back({number, now, frame.command, false});
                m_sensor.enter(now);
                return i + 1;
            }
            const QByteArray reply = m_model.handle(frame.command, now);
            const char letter = frame.command.size() > 1 ? frame.command[1] : '\0';
            const bool answered = !reply.isEmpty() && !replyLost(number, letter) && !dropped(frame.command);
            out.commands.push_back({number, now, frame.command, answered});

            SimTime lastDue = now;
            if (answered)
                lastDue = schedule(noise(m_options.garbageBytes) + reply, frame, now, out.deliveries);
            if (number == m_options.hangUpAfter) {
                out.deliveries.push_back({lastDue, {}, true});
                m_hungUp = true;
                return bytes.size();
            }
        }
    }
    return bytes.size();
}

// The boot loader's bytes cross a 115200 baud line when the line is paced:
// each answer leaves once the byte that caused it has arrived, and takes its
// own line time.
void ControllerSession::receiveByBootLoader(QByteArrayView bytes, SimTime now, SessionOutput &out)
{
    const SimTime charTime = bootLoaderCharTime();
    // Stray bytes (a new flash tool's opening) do not keep a transfer alive;
    // only its own steps, each of which the boot loader answers, do.
    if (m_bootLoader->inTransfer() && now - m_lineFree >= kTransferGivenUp)
        m_bootLoader->abandonTransfer();
    const SimTime start = std::max(now, m_inputFree);
    m_inputFree = start + charTime * bytes.size();
    for (const BootLoader::Event &event : m_bootLoader->receive(bytes)) {
        const SimTime arrived = start + charTime * event.consumed;
        const bool answered = !event.reply.isEmpty();
        if (answered) {
            m_lineFree = std::max(arrived, m_lineFree) + charTime * event.reply.size();
            out.deliveries.push_back({m_lineFree, event.reply, false});
        }
        if (!event.command.isEmpty())
            out.commands.push_back({++m_count, arrived, event.command, answered});
        if (event.reset) {
            m_inputFree = arrived;
            restartProcessor(arrived, kResetBySoftware);
            return;
        }
    }
}

void ControllerSession::enterBootLoader()
{
    m_sensor.stop();
    m_flash.setBootFromFlash(false);
    m_flash.clearProgrammed();
    m_bootLoader = std::make_unique<BootLoader>(m_flash);
    m_personality = m_options.bootLoaderSilent ? Personality::Silent : Personality::BootLoader;
}

// The processor starts from the flash when its boot flag says so and the
// flash holds a program it can start; a blank flash, one that holds no
// vector table (or the flag cleared) leaves it in the ROM boot loader, so
// that it can always be flashed again.
void ControllerSession::restartProcessor(SimTime at, uint8_t resetCause)
{
    if (!m_flash.bootFromFlash() || !m_flash.holdsStartableProgram()) {
        enterBootLoader();
        m_flash.setBootFromFlash(false);
        return;
    }
    if (m_flash.programmed()) {
        m_firmwareVersion = firmwareimage::versionOf(m_flash.contents()).value_or(m_options.firmwareVersion);
        SimOptions restarted = m_options;
        restarted.firmwareVersion = m_firmwareVersion;
        m_model = ControllerModel(restarted);
    }
    m_model.powerUp(at, resetCause);
    m_flash.clearProgrammed();
    m_framer = CommandFramer();
    m_bootLoader.reset();
    m_personality = Personality::Controller;
}

void ControllerSession::powerCycleIfDue(SimTime now)
{
    if (m_personality != Personality::BootLoader || !m_options.powerCycleAfterFlash || !m_flash.programmed())
        return;
    // The user switches off once the flash tool has stopped talking to the
    // boot loader. Bytes the boot loader leaves unanswered (the tool's ":S#"
    // probes for the restarted controller) do not hold the user back.
    const SimTime switchedOn = m_lineFree + kPowerCycleQuiet;
    if (now >= switchedOn)
        restartProcessor(switchedOn, kPoweredUp);
}

SimTime ControllerSession::bootLoaderCharTime() const
{
    if (m_options.baud <= 0)
        return SimTime {0};
    return SimTime {(int64_t(kBitsPerCharacter) * 1'000'000 + kBootLoaderBaud - 1) / kBootLoaderBaud};
}

bool ControllerSession::dropped(const QByteArray &command) const
{
    return std::any_of(m_options.dropCommands.begin(), m_options.dropCommands.end(),
        [&command](const QByteArray &start) { return command.startsWith(start); });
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
