#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace co2 {

// What a sensor line tells the CO2 page.
enum class Field {
    Level, // "Z": the CO2 level, ppm
    Filter, // "a"/"A": the digital filter setting
    InitialInterval, // 03/04 raw, 1/1728 day
    Interval, // 05/06 raw, 1/1728 day
    AutoCalStatus, // 07
    Concentration, // 08/09, ppm
    Ambient, // 10/11, ppm
    Proportion, // 16
    Threshold, // 17/18, ppm
};

struct Update
{
    Field field;
    int value;
    bool operator==(const Update &) const = default;
};

// One sensor line and what it made the parser do.
struct LineReaction
{
    QString line; // without its line end
    QStringList commands; // follow-up commands for the sensor, each with CR LF
    std::vector<Update> updates;
};

} // namespace co2

// Reads the CO2 sensor's text lines and answers the ones that need a
// follow-up: the echo of a parameter's high byte is answered with the write
// of its low byte, the echo of that with a read-back, and the replies of a
// read-back are put together into 16-bit values for the page. It does no
// I/O: bytes go in, lines and the commands to send come out, so it is tested
// (and fuzzed) without a port. Every command it returns is one of
// co2::isKnownCommand's table.
//
// Two rules keep values from mixing. The low byte a write still has to send
// is kept per parameter, apart from the bytes a read-back is assembling: a
// read sequence running next to a write must not hand the write some other
// parameter's byte. And a read-back keeps the high byte of each pair under
// its own address, since the page's reads and the parser's follow-up reads
// interleave on the line.
class Co2Parser
{
public:
    // A sensor line is a few dozen characters; text this long without a line
    // end is noise and is dropped.
    static constexpr int kMaxLineLength = 256;

    // The receive handler of the pass-through: appends the characters and
    // parses every complete line in order (CR LF or LF ended); empty lines
    // are skipped and an unfinished tail waits for the next arrival.
    std::vector<co2::LineReaction> Co2ParseInput(QByteArrayView chars);
    // One line without its line end.
    co2::LineReaction parseLine(const QString &line);

    // Forgets text received and not yet parsed (the read sequence starts so).
    void clearBuffer() { m_buffer.clear(); }
    const QByteArray &Co2LineBuffer() const { return m_buffer; }

    // A 16-bit parameter is being written: its high byte went out to
    // highAddress, and the sensor's echo of it is to be answered with lowByte.
    void expectWrite(int highAddress, int lowByte);
    std::optional<int> pendingLowByte(int highAddress) const;
    // The write's low byte will not be sent: the write was given up.
    void forgetWrite(int highAddress) { m_writeLow.erase(highAddress); }
    void forgetWrites() { m_writeLow.clear(); }
    // The 16-bit value the sensor last reported for a pair, by its high
    // address: what a write that cannot be finished puts back.
    std::optional<int> reportedPair(int highAddress) const;

    // Last CO2 reading ("Z"), and the sensor memory bytes "R" has read.
    std::optional<int> Co2Level;
    std::optional<int> memoryByte(int address) const;

private:
    void parameterRead(int address, int value, co2::LineReaction &out);
    void parameterEcho(int address, co2::LineReaction &out);
    void memoryRead(int address, int value, co2::LineReaction &out);
    void pairRead(int highAddress, int lowByte, co2::Field field, co2::LineReaction &out);

    QByteArray m_buffer;
    std::map<int, int> m_readHigh; // high byte of a pair being read back, by its address
    std::map<int, int> m_writeLow; // low byte a write still has to send, by the high address
    std::map<int, int> m_memory;
    std::map<int, int> m_reported; // last value read back, by the high address
};
