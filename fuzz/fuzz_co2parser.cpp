#include "arrivalsizes.h"
#include "fuzzcheck.h"

#include "co2/co2parser.h"
#include "co2/co2protocol.h"

// The CO2 sensor's lines, as they come through the controller's pass-
// through. The parser answers some of them on its own; whatever the sensor
// (or line noise) says:
// - it never sends a command outside the protocol's table;
// - the only parameter it ever writes is the low byte of the write the page
//   started, to the address after the high one, once;
// - it never holds more than its line bound, and every line it reports is
//   the stream's own text up to a line feed.
//
// Input: a byte that seeds the arrival sizes, two bytes that start a write
// (its high address and low byte, as the page does before a write), then the
// characters from the sensor.

namespace {

bool isPairHigh(int address)
{
    return address == co2::kInitialIntervalHigh || address == co2::kIntervalHigh || address == co2::kConcentrationHigh
        || address == co2::kAmbientHigh || address == co2::kHiddenPairHigh || address == co2::kThresholdHigh;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    Co2Parser parser;
    const int writeAddress = data[1] % 20;
    const int lowByte = data[2];
    const bool writing = isPairHigh(writeAddress);
    if (writeAddress > 0)
        parser.expectWrite(writeAddress, lowByte);
    FUZZ_CHECK(parser.pendingLowByte(writeAddress) == (writing ? std::optional<int>(lowByte) : std::nullopt),
        QStringLiteral("a write to %1 expected wrongly").arg(writeAddress));
    const QByteArray stream(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const QString expectedWrite = co2::writeParamCommand(writeAddress + 1, lowByte);

    ArrivalSizes sizes(data[0], 48);
    int writesSent = 0;
    QByteArray unread; // the stream after the last line parsed, as far as it has arrived
    for (qsizetype pos = 0; pos < stream.size();) {
        const QByteArray arrival = stream.mid(pos, sizes.next());
        pos += arrival.size();
        unread += arrival;
        for (const co2::LineReaction &reaction : parser.Co2ParseInput(arrival)) {
            // The line is the unread text up to its line feed (blank lines
            // skipped), without its CR LF or LF.
            qsizetype end;
            QByteArray line;
            while ((end = unread.indexOf('\n')) >= 0) {
                line = unread.left(end);
                unread.remove(0, end + 1);
                if (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    break;
            }
            FUZZ_CHECK(reaction.line == QString::fromLatin1(line),
                QStringLiteral("parsed \"%1\" where the stream has \"%2\"")
                    .arg(printable(reaction.line.toLatin1()), printable(line)));

            for (const QString &command : reaction.commands) {
                FUZZ_CHECK(co2::isKnownCommand(command),
                    QStringLiteral("sent \"%1\" after \"%2\"").arg(printable(command.toLatin1()), reaction.line));
                if (!command.startsWith(QLatin1String("P ")))
                    continue;
                FUZZ_CHECK(writing && command == expectedWrite && ++writesSent == 1,
                    QStringLiteral("wrote \"%1\" after \"%2\" (write %3)")
                        .arg(printable(command.toLatin1()), reaction.line)
                        .arg(writesSent));
            }
        }
        // Whatever complete lines are left were blank, and passed over.
        if (const qsizetype lastEnd = unread.lastIndexOf('\n'); lastEnd >= 0) {
            for (const QByteArray &blank : unread.left(lastEnd).split('\n'))
                FUZZ_CHECK(
                    blank.isEmpty() || blank == "\r", QStringLiteral("a line left unparsed: ") + printable(blank));
            unread.remove(0, lastEnd + 1);
        }
        if (unread.size() > Co2Parser::kMaxLineLength)
            unread.clear(); // noise without a line end is dropped
        FUZZ_CHECK(parser.Co2LineBuffer() == unread,
            QStringLiteral("holds \"%1\", the stream has \"%2\" unread")
                .arg(printable(parser.Co2LineBuffer()), printable(unread)));
        FUZZ_CHECK(parser.Co2LineBuffer().size() <= Co2Parser::kMaxLineLength,
            QStringLiteral("%1 characters held").arg(parser.Co2LineBuffer().size()));
    }
    FUZZ_CHECK(parser.pendingLowByte(writeAddress)
            == (writing && writesSent == 0 ? std::optional<int>(lowByte) : std::nullopt),
        QStringLiteral("the write's low byte is still pending after it was sent, or lost without it"));
    return 0;
}
