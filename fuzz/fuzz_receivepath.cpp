#include "arrivalsizes.h"
#include "fuzzcheck.h"

#include "link/codec.h"
#include "link/receivepath.h"
#include "link/registers.h"

#include <QList>
#include <algorithm>
#include <cstdint>

// The receive path in each of its modes, fed the controller's characters in
// arrivals of any size, with every complete reply handed to the decoder the
// way the link's cycle does.
//
// Input: a control byte (bit 0: line mode; bit 1: a reply waits for the next
// arrival before it is decoded), a byte that seeds the arrival sizes, then
// the characters on the line.

namespace {

constexpr qsizetype kLargestArrival = 32;

// Any stretch of characters the receive path is sure to hold in full: line
// noise without end may be cut short, but nothing shorter than its bound
// less one arrival.
constexpr qsizetype kSurelyHeld = ReceivePath::kMaxBuffered - kLargestArrival;

// Replies as the receive path must cut them from the whole stream, however it
// arrives: each runs from a "!" to the first "#" after it; characters before
// a "!" are noise. `longest` is the longest stretch from a "!" to its "#" or
// to the end of the stream.
QList<QByteArray> repliesIn(const QByteArray &stream, qsizetype &longest)
{
    QList<QByteArray> replies;
    qsizetype pos = 0;
    longest = 0;
    for (;;) {
        const qsizetype start = stream.indexOf('!', pos);
        if (start < 0)
            return replies;
        const qsizetype end = stream.indexOf('#', start);
        if (end < 0) {
            longest = std::max(longest, stream.size() - start);
            return replies;
        }
        replies << stream.mid(start, end - start + 1);
        longest = std::max(longest, end - start + 1);
        pos = end + 1;
    }
}

bool wellFramed(const QByteArray &reply)
{
    return reply.startsWith('!') && reply.endsWith('#') && reply.count('#') == 1;
}

// After every arrival: the buffer stays within its bound, and when nothing
// was reported, no complete reply sits in it unreported (what is kept is
// empty or one reply still waiting for its "#").
void checkHeld(const ReceivePath &rx, ReceivePath::Outcome outcome)
{
    FUZZ_CHECK(rx.buf.size() <= ReceivePath::kMaxBuffered,
        QStringLiteral("%1 characters held, the bound is %2").arg(rx.buf.size()).arg(ReceivePath::kMaxBuffered));
    if (outcome == ReceivePath::Outcome::Nothing && !rx.ReplyReady) {
        FUZZ_CHECK(rx.buf.isEmpty() || (rx.buf.startsWith('!') && !rx.buf.contains('#')),
            QStringLiteral("kept without a reply: ") + printable(rx.buf));
    }
}

bool sameTables(const RegisterTables &a, const RegisterTables &b)
{
    return a.RTable == b.RTable && a.RRecord == b.RRecord && a.NTable == b.NTable && a.LTable == b.LTable
        && a.ITable == b.ITable && a.IRecord == b.IRecord && a.ATable == b.ATable && a.DTable == b.DTable
        && a.UStrings == b.UStrings && a.A2DChannelSeq == b.A2DChannelSeq && a.ScheduleTime == b.ScheduleTime
        && a.HWTestFlags == b.HWTestFlags && a.StatusFlags == b.StatusFlags && a.FirmwareVersion == b.FirmwareVersion
        && a.D10 == b.D10 && a.U5 == b.U5;
}

// The decoder stores a reply only when it is well framed and of its letter's
// length, and then exactly the value its digits say.
void decode(RegisterTables &tables, const QString &reply)
{
    const RegisterTables before = tables;
    const ReplyEffect effect = ProcessReply(tables, reply);
    if (!effect.stored) {
        FUZZ_CHECK(sameTables(before, tables), QStringLiteral("a dropped reply changed the tables: ") + reply);
        return;
    }
    const char letter = char(effect.letter.unicode());
    FUZZ_CHECK(
        reply.size() == (letter == 'S' ? 11 : 13), QStringLiteral("stored a reply of the wrong length: ") + reply);
    if (letter == 'S') {
        FUZZ_CHECK(tables.StatusFlags == codec::ParseHexLong(QStringView(reply).mid(2, 8)), reply);
        return;
    }
    const int index = codec::ParseHexByte(QStringView(reply).mid(2, 2));
    const int32_t value = codec::ParseHexLong(QStringView(reply).mid(4, 8));
    FUZZ_CHECK(effect.index == index, reply);
    if (letter == 'R' || letter == 'W') {
        FUZZ_CHECK(tables.RTable[index] == value, reply);
        if (index < RegisterTables::kRecordSize)
            FUZZ_CHECK(tables.RRecord[index] == value, QStringLiteral("RRecord missed ") + reply);
    } else if (letter == 'N') {
        FUZZ_CHECK(tables.NTable[index] == value, reply);
    } else if (letter == 'L') {
        FUZZ_CHECK(tables.LTable[index] == value, reply);
    }
    if (codec::IsStrictHex(QStringView(reply).mid(4, 8)))
        FUZZ_CHECK(codec::HexLong(value) == QStringView(reply).mid(4, 8),
            QStringLiteral("value digits do not round-trip: ") + reply);
}

void runNormalMode(const QByteArray &stream, uint8_t seed, bool deferDecoding)
{
    ReceivePath rx;
    RegisterTables tables;
    QList<QByteArray> taken;
    ArrivalSizes sizes(seed, kLargestArrival);
    const auto takeAll = [&](ReceivePath::Outcome outcome) {
        while (outcome == ReceivePath::Outcome::ReplyReady) {
            FUZZ_CHECK(rx.ReplyReady, QStringLiteral("ReplyReady outcome without the flag"));
            taken << rx.RxMsg.toLatin1();
            FUZZ_CHECK(wellFramed(taken.last()), QStringLiteral("reply cut wrongly: ") + printable(taken.last()));
            decode(tables, rx.RxMsg);
            rx.ReplyReady = false;
            outcome = rx.receivePending();
            checkHeld(rx, outcome);
        }
        FUZZ_CHECK(outcome == ReceivePath::Outcome::Nothing, QStringLiteral("line end reported in normal mode"));
    };
    for (qsizetype pos = 0; pos < stream.size();) {
        const QByteArray arrival = stream.mid(pos, sizes.next());
        pos += arrival.size();
        const ReceivePath::Outcome outcome = rx.receive(arrival);
        checkHeld(rx, outcome);
        if (deferDecoding && rx.ReplyReady && pos < stream.size())
            continue; // the cycle has not come round yet; more characters arrive first
        takeAll(outcome == ReceivePath::Outcome::Nothing && rx.ReplyReady ? ReceivePath::Outcome::ReplyReady : outcome);
    }
    if (rx.ReplyReady)
        takeAll(ReceivePath::Outcome::ReplyReady);
    const ReceivePath::Outcome last = rx.receivePending();
    checkHeld(rx, last);
    takeAll(last);

    // However the characters arrive, the same replies come out, as long as no
    // noise forced the receive path to drop characters. When a reply waits
    // for the cycle, everything that arrives meanwhile is held as well.
    qsizetype longest = 0;
    const QList<QByteArray> expected = repliesIn(stream, longest);
    FUZZ_CHECK(taken.size() <= expected.size(), QStringLiteral("replies invented: ") + printable(stream));
    const bool allHeld = deferDecoding ? stream.size() <= kSurelyHeld : longest <= kSurelyHeld - kLargestArrival;
    if (allHeld) {
        FUZZ_CHECK(taken == expected,
            QStringLiteral("took %1 replies, the stream holds %2: %3")
                .arg(taken.size())
                .arg(expected.size())
                .arg(printable(stream)));
    }
}

void runLineMode(const QByteArray &stream, uint8_t seed)
{
    ReceivePath rx;
    rx.RawMode = true;
    ArrivalSizes sizes(seed, kLargestArrival);
    for (qsizetype pos = 0; pos < stream.size();) {
        const QByteArray arrival = stream.mid(pos, sizes.next());
        pos += arrival.size();
        const QByteArray seen = rx.buf + arrival;
        const ReceivePath::Outcome outcome = rx.receive(arrival);
        FUZZ_CHECK(outcome != ReceivePath::Outcome::ReplyReady, QStringLiteral("a reply in line mode"));
        FUZZ_CHECK((outcome == ReceivePath::Outcome::LineReceived) == seen.contains("\n\r"),
            QStringLiteral("line end missed or invented in ") + printable(seen));
        FUZZ_CHECK(rx.buf.size() < 11, QStringLiteral("line noise kept: ") + printable(rx.buf));
        rx.LineReceived = false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t control = data[0];
    const uint8_t seed = data[1];
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    if (control & 1)
        runLineMode(stream, seed);
    else
        runNormalMode(stream, seed, control & 2);
    return 0;
}
