#include "fuzzcheck.h"

#include "device/regclass.h"
#include "files/configfile.h"
#include "files/configload.h"
#include "link/codec.h"
#include "link/registers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// The configuration file reader, its dry run and the apply onto the tables,
// then the save of the result read back again.
//
// Input: the connected controller's registers 00 and 01 (four bytes each,
// least significant first; the device type is the fourth byte), then the
// file.

namespace {

constexpr int kRegisterCount = 256;

int32_t word(const uint8_t *bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return int32_t(value);
}

// A controller whose every register differs, so that a file value equal to
// the controller's is rare and a dry run has something to list.
RegisterTables controller(int32_t r0, int32_t r1)
{
    RegisterTables t;
    for (int i = 0; i < kRegisterCount; ++i)
        t.RTable[i] = int32_t(0x9E3779B9u * uint32_t(i + 1));
    t.RTable[0] = r0;
    t.RTable[1] = r1;
    t.StatusFlags = 0x0BADF00D;
    t.copyTableToRecord();
    return t;
}

void checkRefused(const ConfigFile &file)
{
    FUZZ_CHECK(!file.detail.isEmpty(), QStringLiteral("a refusal without a reason"));
    FUZZ_CHECK(!file.statusFlags, QStringLiteral("a refused file returned its status"));
    for (const auto &value : file.values)
        FUZZ_CHECK(!value, QStringLiteral("a refused file returned values: ") + file.detail);
    RegisterTables untouched = controller(1, 2);
    const RegisterTables before = untouched;
    applyConfigFile(file, untouched);
    FUZZ_CHECK(untouched.RTable == before.RTable && untouched.StatusFlags == before.StatusFlags,
        QStringLiteral("a refused file changed the tables"));
    FUZZ_CHECK(dryRun(file, before).isEmpty(), QStringLiteral("a refused file lists changes"));
}

// What a load of an accepted file would do, and what it does.
void checkApplied(const ConfigFile &file, const RegisterTables &current)
{
    const uint8_t type = current.deviceType();
    const QList<RegisterChange> changes = dryRun(file, current);
    RegisterTables applied = current;
    applyConfigFile(file, applied);

    qsizetype next = 0;
    for (int i = 0; i < kRegisterCount; ++i) {
        const int32_t expected = file.values[i] ? *file.values[i] : current.RTable[i];
        FUZZ_CHECK(applied.RTable[i] == expected, QStringLiteral("register %1 not as the file says").arg(i));
        if (!file.values[i] || *file.values[i] == current.RTable[i])
            continue;
        FUZZ_CHECK(
            next < changes.size() && changes[next].index == i, QStringLiteral("dry run misses register %1").arg(i));
        const RegisterChange &change = changes[next++];
        FUZZ_CHECK(change.current == current.RTable[i] && change.fromFile == *file.values[i],
            QStringLiteral("dry run values of register %1").arg(i));
        FUZZ_CHECK(change.written == (i >= 2 && isConfigRegister(type, i)),
            QStringLiteral("dry run says register %1 is %2written").arg(i).arg(change.written ? "" : "not "));
    }
    FUZZ_CHECK(next == changes.size(), QStringLiteral("dry run lists registers the file does not change"));
    FUZZ_CHECK(applied.RTable[0] == current.RTable[0] && applied.RTable[1] == current.RTable[1],
        QStringLiteral("an accepted file changed the identity"));
    FUZZ_CHECK(applied.StatusFlags == (file.statusFlags ? *file.statusFlags : current.StatusFlags),
        QStringLiteral("status flags"));
    FUZZ_CHECK(dryRun(file, applied).isEmpty(), QStringLiteral("the file still differs after it was applied"));
}

// " k VALUE" CR, the value as eight hex digits, least significant byte
// first, written here without the codec so a fault there cannot hide itself.
// A plain character buffer: this runs 257 times for every input.
QByteArrayView lineEnding(char (&buffer)[24], int index, int32_t value)
{
    int n = std::snprintf(buffer, sizeof buffer, " %d ", index);
    for (int shift = 0; shift < 32; shift += 8)
        n += std::snprintf(buffer + n, sizeof buffer - size_t(n), "%02X", (uint32_t(value) >> shift) & 0xFFu);
    buffer[n++] = '\r';
    return QByteArrayView(buffer, n);
}

// Every save holds every register's value, whatever its class: line k + 2
// ends with " k VALUE", and the status line follows.
void checkSavedValues(QByteArrayView saved, const RegisterTables &tables)
{
    char buffer[24];
    qsizetype start = saved.indexOf('\n') + 1; // past the header
    for (int i = 0; i <= kRegisterCount; ++i) {
        const qsizetype end = saved.indexOf('\n', start);
        FUZZ_CHECK(end >= 0, QStringLiteral("a save of %1 lines").arg(i + 1));
        const QByteArrayView line = saved.sliced(start, end - start);
        if (i < kRegisterCount) {
            FUZZ_CHECK(line.endsWith(lineEnding(buffer, i, tables.RTable[i])),
                QStringLiteral("register %1 saved as ").arg(i) + line.toByteArray());
        } else {
            FUZZ_CHECK(line.startsWith("S") && line.endsWith(lineEnding(buffer, 0, tables.StatusFlags)),
                QStringLiteral("status line ") + line.toByteArray());
        }
        start = end + 1;
    }
    FUZZ_CHECK(start == saved.size(), QStringLiteral("more than 258 lines saved"));
}

// A saved configuration reads back to the same tables: every register with
// "SaveAllNonvol", the configuration ("N") registers otherwise. A controller
// of a type the tool does not know has no configuration registers, so its
// plain save marks none and is refused on reading, for that reason: a load
// of it would restore nothing.
void checkSaveReadsBack(const RegisterTables &tables, bool allNonvol)
{
    const uint8_t type = tables.deviceType();
    const bool knownType = type <= 3;
    const QByteArray saved = writeConfigFile(tables, allNonvol);
    checkSavedValues(saved, tables);
    const ConfigFile file = parseConfigFile(saved, tables);
    if (!allNonvol && !knownType) {
        FUZZ_CHECK(file.error == ConfigFile::Error::Malformed && file.detail.contains(QLatin1String("no class")),
            QStringLiteral("a save without classes read as: ") + file.detail);
        checkRefused(file);
        return;
    }
    FUZZ_CHECK(file.ok(), QStringLiteral("a saved file is refused: ") + file.detail);
    FUZZ_CHECK(file.skipped.isEmpty(), QStringLiteral("a saved file has skipped lines"));
    FUZZ_CHECK(file.statusFlags == tables.StatusFlags, QStringLiteral("status flags lost in the save"));
    for (int i = 0; i < kRegisterCount; ++i) {
        const bool readBack = allNonvol || isConfigRegister(type, i);
        FUZZ_CHECK(file.values[i].has_value() == readBack,
            QStringLiteral("register %1 %2 read back").arg(i).arg(readBack ? "not" : "wrongly"));
        if (readBack)
            FUZZ_CHECK(*file.values[i] == tables.RTable[i], QStringLiteral("register %1 changed in the save").arg(i));
    }
    RegisterTables reloaded = controller(tables.RTable[0], tables.RTable[1]);
    applyConfigFile(file, reloaded);
    if (allNonvol)
        FUZZ_CHECK(reloaded.RTable == tables.RTable, QStringLiteral("a full save does not load back"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const RegisterTables current = controller(word(data), word(data + 4));
    const QByteArrayView contents(reinterpret_cast<const char *>(data + 8), qsizetype(size - 8));

    const ConfigFile file = parseConfigFile(contents, current);
    if (!file.ok()) {
        checkRefused(file);
        return 0;
    }
    checkApplied(file, current);
    RegisterTables applied = current;
    applyConfigFile(file, applied);
    // One save per input, either kind (a file of odd length saves with
    // "SaveAllNonvol"): the round trip costs more than the rest together.
    checkSaveReadsBack(applied, size % 2 == 1);
    return 0;
}
