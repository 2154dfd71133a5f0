#include "co2/co2parser.h"

#include "co2/co2protocol.h"

using namespace co2;

namespace {

constexpr int kByteValues = 256;

// The address field of a write echo: the five characters at positions 4 to 8
// of the line (counted from 1), behind the leading space and the key.
constexpr int kEchoAddressStart = 3;
constexpr int kEchoAddressLength = 5;

// A 16-bit value's low byte answers the echo of its high byte; the pairs the
// tool writes, by their high address.
bool isPairHigh(int address)
{
    switch (address) {
    case kInitialIntervalHigh:
    case kIntervalHigh:
    case kConcentrationHigh:
    case kAmbientHigh:
    case kHiddenPairHigh:
    case kThresholdHigh:
        return true;
    default:
        return false;
    }
}

} // namespace

std::vector<LineReaction> Co2Parser::Co2ParseInput(QByteArrayView chars)
{
    m_buffer.append(chars.data(), chars.size());
    std::vector<LineReaction> reactions;
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        reactions.push_back(parseLine(QString::fromLatin1(line)));
    }
    if (m_buffer.size() > kMaxLineLength)
        m_buffer.clear();
    return reactions;
}

// Sensor lines begin with a space, so field 0 is empty and the fields from 1
// on come in pairs, a key and its value; a reply's second value follows.
LineReaction Co2Parser::parseLine(const QString &line)
{
    LineReaction out;
    out.line = line;
    const QStringList fields = line.split(QLatin1Char(' '));
    const auto valueAt = [&fields](qsizetype i) -> std::optional<int> {
        if (i >= fields.size())
            return std::nullopt;
        return ParseDec5(fields[i]);
    };
    for (qsizetype k = 1; k + 1 < fields.size(); k += 2) {
        if (fields[k].isEmpty())
            continue;
        const int v = ParseDec5(fields[k + 1]);
        const std::optional<int> w = valueAt(k + 2);
        switch (fields[k][0].unicode()) {
        case u'Z':
            Co2Level = v;
            out.updates.push_back({Field::Level, v});
            break;
        case u'a':
        case u'A':
            out.updates.push_back({Field::Filter, v});
            break;
        case u'p':
            if (w)
                parameterRead(v, *w, out);
            break;
        case u'P':
            parameterEcho(ParseDec5(QStringView(line).mid(kEchoAddressStart, kEchoAddressLength)), out);
            break;
        case u'R':
            if (w)
                memoryRead(v, *w, out);
            break;
        default:
            // "z", "V", "v", "d", "D", "O", "o", "h", "l", "T", "H", "L", "Y",
            // "*", "@" are the sensor's other readings and information; "W"
            // lines are memory writes this tool never makes, and are not
            // answered: writing sensor memory in reply to a line nobody
            // asked for could only do harm.
            break;
        }
    }
    return out;
}

void Co2Parser::parameterRead(int address, int value, LineReaction &out)
{
    if (isPairHigh(address)) {
        m_readHigh[address] = value;
        out.commands << readParamCommand(address + 1);
        return;
    }
    switch (address) {
    case kInitialIntervalLow:
        pairRead(kInitialIntervalHigh, value, Field::InitialInterval, out);
        break;
    case kIntervalLow:
        pairRead(kIntervalHigh, value, Field::Interval, out);
        break;
    case kAutoCalStatus:
        out.updates.push_back({Field::AutoCalStatus, value});
        break;
    case kConcentrationLow:
        pairRead(kConcentrationHigh, value, Field::Concentration, out);
        break;
    case kAmbientLow:
        pairRead(kAmbientHigh, value, Field::Ambient, out);
        break;
    case kHiddenPairLow:
        m_readHigh.erase(kHiddenPairHigh); // read, not shown
        break;
    case kProportion:
        out.updates.push_back({Field::Proportion, value});
        break;
    case kThresholdLow:
        pairRead(kThresholdHigh, value, Field::Threshold, out);
        break;
    default:
        break;
    }
}

// A low byte without its high byte (a reply to a read someone else started)
// would show a wrong value; it is left out.
void Co2Parser::pairRead(int highAddress, int lowByte, Field field, LineReaction &out)
{
    const auto high = m_readHigh.find(highAddress);
    if (high == m_readHigh.end())
        return;
    const int value = high->second * kByteValues + lowByte;
    out.updates.push_back({field, value});
    m_reported[highAddress] = value;
    m_readHigh.erase(high);
}

void Co2Parser::parameterEcho(int address, LineReaction &out)
{
    if (isPairHigh(address)) {
        // The echo of a high byte is answered with the low byte of the same
        // write. Without a write of ours waiting (the echo of a write this
        // tool did not make), no byte is guessed: the pair is read back so
        // the page shows what the sensor holds.
        const auto low = m_writeLow.find(address);
        if (low == m_writeLow.end()) {
            out.commands << readParamCommand(address);
            return;
        }
        out.commands << writeParamCommand(address + 1, low->second);
        m_writeLow.erase(low);
        return;
    }
    if (isPairHigh(address - 1)) {
        out.commands << readParamCommand(address - 1);
        return;
    }
    if (address == kProportion)
        out.commands << readParamCommand(kProportion);
}

void Co2Parser::memoryRead(int address, int value, LineReaction &out)
{
    switch (address) {
    case kMemoryReadInSequence:
    case kMemoryPairAHigh + 1:
    case kMemoryPairBHigh + 1:
        m_memory[address] = value;
        break;
    case kMemoryPairAHigh:
    case kMemoryPairBHigh:
        m_memory[address] = value;
        out.commands << readMemoryCommand(address + 1);
        break;
    default:
        break;
    }
}

void Co2Parser::expectWrite(int highAddress, int lowByte)
{
    if (isPairHigh(highAddress) && lowByte >= 0 && lowByte < kByteValues)
        m_writeLow[highAddress] = lowByte;
}

std::optional<int> Co2Parser::pendingLowByte(int highAddress) const
{
    const auto it = m_writeLow.find(highAddress);
    return it == m_writeLow.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> Co2Parser::reportedPair(int highAddress) const
{
    const auto it = m_reported.find(highAddress);
    return it == m_reported.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> Co2Parser::memoryByte(int address) const
{
    const auto it = m_memory.find(address);
    return it == m_memory.end() ? std::nullopt : std::optional<int>(it->second);
}
