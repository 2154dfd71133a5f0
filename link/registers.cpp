/*
 * Decodes one framed reply into RegisterTables by its letter. The status letter carries only a
 * value; every other letter carries an index and a value, which land in that letter's table or
 * field. ProcessReply returns a ReplyEffect telling the caller whether anything was stored and
 * under which letter and index. The two copy functions keep RTable and RRecord in step for the
 * pages' edit path.
 */
#include "link/registers.h"

#include "link/codec.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kNormalReplyLength = 13; // "!" letter II VVVVVVVV "#"
constexpr int kStatusReplyLength = 11; // "!S" VVVVVVVV "#"

} // namespace

void RegisterTables::copyRecordToTable()
{
    // RRecord covers only the first kRecordSize registers, so entries of RTable past index 56 are
    // left as they are.
    std::copy(RRecord.begin(), RRecord.end(), RTable.begin());
}

void RegisterTables::copyTableToRecord()
{
    std::copy_n(RTable.begin(), kRecordSize, RRecord.begin());
}

ReplyEffect ProcessReply(RegisterTables &t, const QString &RxMsg)
{
    ReplyEffect effect;
    // A failed check returns the default effect: stored false, no letter and index -1.
    if (RxMsg.size() < 2 || !RxMsg.startsWith(QChar('!')) || !RxMsg.endsWith(QChar('#')))
        return effect;

    effect.letter = RxMsg[1];
    const char letter = char(effect.letter.unicode());
    const auto msg = QStringView(RxMsg);

    if (letter == 'S') {
        if (RxMsg.size() != kStatusReplyLength)
            return effect;
        // Positions 2 to 9 are the eight hex digits between "!S" and "#".
        t.StatusFlags = codec::ParseHexLong(msg.mid(2, 8));
        effect.stored = true;
        return effect;
    }

    if (RxMsg.size() != kNormalReplyLength)
        return effect;
    // Two hex digits give an index from 0 to 255, which fits the 256-entry L, R and N tables
    // without a check; the smaller tables are checked below.
    const int index = codec::ParseHexByte(msg.mid(2, 2));
    const int32_t value = codec::ParseHexLong(msg.mid(4, 8));
    effect.index = index;

    switch (letter) {
    case 'L':
        t.LTable[index] = value;
        break;
    case 'R':
    case 'W':
        t.RTable[index] = value;
        // A read or write reply also refreshes RRecord, so a page editing RRecord sees the new
        // register value.
        t.copyTableToRecord();
        break;
    case 'N':
        t.NTable[index] = value;
        break;
    case 'I':
        if (index >= RegisterTables::kITableSize)
            return effect;
        t.ITable[index] = value;
        t.IRecord = t.ITable;
        break;
    case 'U':
        if (index <= 3) {
            t.UStrings[index] = RxMsg.mid(4, 8);
        } else if (index == 4) {
            // Example: the digits 00010000 give 65536, beyond the int16_t range, so the reply is
            // dropped without storing.
            if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
                return effect;
            t.FirmwareVersion = int16_t(value);
        } else if (index == 5) {
            t.U5 = value;
        } else {
            return effect;
        }
        break;
    case 'D':
        if (index == 1)
            t.A2DChannelSeq = value;
        else if (index == 2)
            t.ScheduleTime = value;
        else if (index == 3)
            t.HWTestFlags = value;
        else if (index == 10)
            t.D10 = value;
        else if (index >= 5 && index <= 14)
            t.DTable[index - RegisterTables::kDTableFirst] = value;
        else
            return effect;
        break;
    case 'A':
        if (index >= RegisterTables::kATableSize)
            return effect;
        t.ATable[index] = value;
        break;
    default:
        return effect;
    }
    effect.stored = true;
    return effect;
}
