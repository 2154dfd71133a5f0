#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The controller's register sets as last reported by its replies. Only
// ProcessReply writes here; pages and files read. Values are never cleared:
// a register that was not answered keeps what it held before.
struct RegisterTables
{
    static constexpr int kRecordSize = 57; // RTable 0..56 mirrored in RRecord
    static constexpr int kITableSize = 24; // I 00..17 hex
    static constexpr int kATableSize = 13; // A 00..0C hex
    static constexpr int kDTableFirst = 5; // D 05..0F hex
    static constexpr int kDTableSize = 11;

    std::array<int32_t, 256> RTable{};
    std::array<int32_t, kRecordSize> RRecord{};
    std::array<int32_t, 256> NTable{};
    std::array<int32_t, 256> LTable{};
    std::array<int32_t, kITableSize> ITable{};
    std::array<int32_t, kITableSize> IRecord{};
    std::array<int32_t, kATableSize> ATable{};
    std::array<int32_t, kDTableSize> DTable{}; // index d stored at d - kDTableFirst
    std::array<QString, 5> UStrings;

    int32_t A2DChannelSeq = 0;
    int32_t ScheduleTime = 0;
    int32_t HWTestFlags = 0;
    int32_t StatusFlags = 0;
    int16_t FirmwareVersion = 0;
    int32_t D10 = 0;
    int32_t U5 = 0;

    int32_t dValue(int index) const { return DTable.at(index - kDTableFirst); }
    // Bits 24..31 of register 00 name the hardware variant.
    uint8_t deviceType() const { return uint8_t(uint32_t(RTable[0]) >> 24); }
    // The edit path of the pages: typed fields are changed in RRecord, then
    // copied back before the write commands are built.
    void copyRecordToTable();
    void copyTableToRecord();
};

// What a decoded reply touched, so the caller can refresh what depends on it.
struct ReplyEffect
{
    bool stored = false; // a table or value changed
    QChar letter;
    int index = -1;
};

// Decodes one complete reply ("!" ... "#") into the tables. Anything malformed
// (wrong framing, wrong length, unknown letter, index out of range) is dropped
// without touching a table.
ReplyEffect ProcessReply(RegisterTables &tables, const QString &RxMsg);
