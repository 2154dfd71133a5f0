/*
 * Handles the controller's wire commands: handle checks the frame, answers the status and service
 * commands, then parses a two-digit hex index and, for writes, an eight-digit hex value before
 * read or write dispatch by letter. Four sets are kept: working registers, their flash copy, the
 * logo and diagnostics. Service commands copy between working and flash sets or restart, which
 * reloads the working set from flash and opens a window in which handle answers nothing. A
 * calibration started by ":SC#" completes in the first handle call at or after its end outside a
 * restart.
 */
#include "sim/controllermodel.h"

#include "link/codec.h"
#include "sim/livevalues.h"

#include <QString>
#include <bit>

namespace {

const QByteArray kUnknown = QByteArrayLiteral("?#");

// Lengths of the body without ':' and '#': "R0A" is 3, "W0A00000190" is 11.
constexpr int kReadLength = 3; // letter + index
constexpr int kWriteLength = 11; // letter + index + value
constexpr int kScreenRate = 0x0A;
constexpr int kProductConfig = 0x01;
constexpr uint8_t kSoftwareReset = 3;
// How long the controller takes to drive and measure its four outputs.
constexpr SimTime kCalibrationTime = std::chrono::milliseconds(1500);

QByteArray answer(char letter, int index, int32_t value)
{
    return '!' + QByteArray(1, letter) + codec::HexByte(uint8_t(index)).toLatin1() + codec::HexLong(value).toLatin1()
        + '#';
}

bool isStrictHex(QByteArrayView text)
{
    return codec::IsStrictHex(QString::fromLatin1(text));
}

bool diagnosticReadable(int index)
{
    return index == 0x01 || index == 0x02 || index == 0x03 || (index >= 0x05 && index <= 0x0E);
}

// D 04 is the debug command: written, acted on, never stored or read.
bool diagnosticWritable(int index)
{
    return index >= 0x01 && index <= 0x0E;
}

} // namespace

ControllerModel::ControllerModel(const SimOptions &options)
    : m_options(options)
    , m_r(defaultRegisters(options))
    , m_n(m_r)
    , m_l(defaultLogo())
    , m_d(defaultDiagnostics())
    , m_resetCause(options.resetCause)
{ }

uint32_t ControllerModel::statusWord() const
{
    // Reset cause 3 gives the status word 0x00000300.
    return uint32_t(m_resetCause) << 8;
}

QByteArray ControllerModel::handle(QByteArrayView command, SimTime now)
{
    if (isRestarting(now))
        return {};
    finishCalibration(now);
    // ":X#" is the shortest frame that can hold any command.
    if (command.size() < 3 || command.front() != ':' || command.back() != '#')
        return kUnknown;
    const QByteArrayView body = command.sliced(1, command.size() - 2);

    if (body == "S")
        return "!S" + codec::HexLong(int32_t(statusWord())).toLatin1() + '#';
    if (body.size() == 2 && body[0] == 'S')
        return service(body[1], now);

    if (body.size() != kReadLength && body.size() != kWriteLength)
        return kUnknown;
    const QByteArrayView indexText = body.sliced(1, 2);
    if (!isStrictHex(indexText))
        return kUnknown;
    const int index = codec::ParseHexByte(QString::fromLatin1(indexText));
    if (body.size() == kReadLength)
        return read(body[0], index, now);

    const QByteArrayView valueText = body.sliced(3, 8);
    if (!isStrictHex(valueText))
        return kUnknown;
    return write(body[0], index, codec::ParseHexLong(QString::fromLatin1(valueText)));
}

QByteArray ControllerModel::read(char letter, int index, SimTime now) const
{
    switch (letter) {
    case 'R':
        return answer('R', index, m_r[index]);
    case 'N':
        return answer('N', index, m_n[index]);
    case 'L':
        return answer('L', index, m_l[index]);
    case 'I':
        if (index >= livevalues::kLiveCount)
            return kUnknown;
        // The live value is sent as the raw bit pattern of its 32-bit floating value.
        return answer('I', index, std::bit_cast<int32_t>(livevalues::liveValue(index, now)));
    case 'A':
        if (index >= livevalues::kConverterCount)
            return kUnknown;
        return answer('A', index, livevalues::converterCount(index, now));
    case 'D':
        if (!diagnosticReadable(index))
            return kUnknown;
        return answer('D', index, m_d[index]);
    case 'U':
        if (index <= 3)
            return answer('U', index, int32_t(uniqueIdWords(m_options)[index]));
        if (index == 4)
            return answer('U', index, m_options.firmwareVersion);
        if (index == 5)
            return answer('U', index, int32_t(m_options.chipWord));
        return kUnknown;
    default:
        return kUnknown;
    }
}

QByteArray ControllerModel::write(char letter, int index, int32_t value)
{
    switch (letter) {
    case 'W':
        // A factory register keeps its value, and the echo shows the stored value, so the tool can
        // see the write did not take.
        if (!isFactoryRegister(m_options.deviceType, index))
            m_r[index] = value;
        return answer('W', index, m_r[index]);
    case 'L':
        m_l[index] = value;
        return answer('L', index, m_l[index]);
    case 'D':
        if (!diagnosticWritable(index))
            return kUnknown;
        // The debug command echoes the value it was given and leaves the diagnostics unchanged.
        if (index == 0x04)
            return answer('D', index, value);
        m_d[index] = value;
        return answer('D', index, m_d[index]);
    default:
        return kUnknown;
    }
}

QByteArray ControllerModel::service(char subLetter, SimTime now)
{
    switch (subLetter) {
    case 'P': // "Profile to Flash"
    case 'U': { // field-bus and bulk configuration writes end here and must outlive a restart
        // The flash copy of the product configuration is saved first so it can be put back after
        // the whole working set overwrites flash.
        const int32_t storedConfig = m_n[kProductConfig];
        m_n = m_r;
        if (m_options.keepProductConfig)
            m_n[kProductConfig] = storedConfig;
        break;
    }
    case 'F': // sensor trims and filters, R 1A..20
        // The end iterator 0x21 is exclusive, so exactly the seven registers 1A..20 are copied.
        std::copy(m_r.begin() + 0x1A, m_r.begin() + 0x21, m_n.begin() + 0x1A);
        break;
    case 'D':
        // Only the working set is reset; flash keeps its values until ":SP#" or ":SU#".
        m_r = defaultRegisters(m_options);
        break;
    case 'C':
        // A second ":SC#" before the end moves the end later; the run still completes once.
        m_calibrationEnds = now + kCalibrationTime;
        break;
    case 'A': // debug action and service pin: nothing the tool can see
    case 'B':
        break;
    case 'R':
        restart(now);
        return {};
    default:
        return kUnknown;
    }
    return "!S" + QByteArray(1, subLetter) + '#';
}

void ControllerModel::powerUp(SimTime at, uint8_t resetCause)
{
    restart(at);
    // restart() sets the software-reset cause, so the given cause must be written after it.
    m_resetCause = resetCause;
}

void ControllerModel::restart(SimTime now)
{
    m_r = m_n;
    // The screen rate is read before the diagnostics are reset so it alone carries over.
    const int32_t screenRate = m_d[kScreenRate];
    m_d = defaultDiagnostics();
    m_d[kScreenRate] = screenRate;
    m_resetCause = kSoftwareReset;
    m_restartEnds = now + m_options.restartSilence;
}

void ControllerModel::finishCalibration(SimTime now)
{
    // A zero end means no calibration is running.
    if (m_calibrationEnds.count() == 0 || now < m_calibrationEnds)
        return;
    m_calibrationEnds = SimTime {0};
    recalibrateOutputs();
    ++m_calibrationRuns;
}

// The controller measures every analogue output that register 01 marks as
// present (bits 14..17) and stores its intercept and gain. The first run
// finds the factory's values; later runs measure a few millivolts apart, as
// a real output does from one run to the next.
void ControllerModel::recalibrateOutputs()
{
    const RegisterSet factory = defaultRegisters(m_options);
    // The first run (count 0) adds nothing; runs then add 0.001 to 0.004 and the sixth matches the
    // factory value again.
    const float offset = 0.001f * float(m_calibrationRuns % 5);
    for (int output = 0; output < 4; ++output) {
        // Output 2 tests bit 16 and updates intercept 0x14 and gain 0x15.
        if (uint32_t(m_r[0x01]) & (1u << (14 + output))) {
            const float intercept = std::bit_cast<float>(factory[0x10 + 2 * output]) + offset;
            m_r[0x10 + 2 * output] = std::bit_cast<int32_t>(intercept);
            m_r[0x11 + 2 * output] = factory[0x11 + 2 * output];
        }
    }
}
