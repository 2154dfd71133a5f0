#include "fuzzcheck.h"

#include "device/regclass.h"
#include "files/configfile.h"
#include "files/configload.h"
#include "link/codec.h"
#include "link/registers.h"

#include <cstdint>
#include <cstring>

// The configuration file reader, its dry run and the apply onto the tables,
// then the save of the result read back again.
//
// Input: the connected controller's registers 00 and 01 (four bytes each,
// least significant first), then the file.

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

// A saved configuration reads back to the same tables: every register with
// "SaveAllNonvol", the configuration ("N") registers otherwise.
void checkSaveReadsBack(const RegisterTables &tables)
{
    const uint8_t type = tables.deviceType();
    for (const bool allNonvol : {true, false}) {
        const QByteArray saved = writeConfigFile(tables, allNonvol);
        const ConfigFile file = parseConfigFile(saved, tables);
        FUZZ_CHECK(file.ok(), QStringLiteral("a saved file is refused: ") + file.detail);
        FUZZ_CHECK(file.statusFlags == tables.StatusFlags, QStringLiteral("status flags lost in the save"));
        for (int i = 0; i < kRegisterCount; ++i) {
            const bool readBack = allNonvol || isConfigRegister(type, i);
            FUZZ_CHECK(file.values[i].has_value() == readBack,
                QStringLiteral("register %1 %2 read back").arg(i).arg(readBack ? "not" : "wrongly"));
            if (readBack)
                FUZZ_CHECK(
                    *file.values[i] == tables.RTable[i], QStringLiteral("register %1 changed in the save").arg(i));
        }
        RegisterTables reloaded = controller(tables.RTable[0], tables.RTable[1]);
        applyConfigFile(file, reloaded);
        if (allNonvol)
            FUZZ_CHECK(reloaded.RTable == tables.RTable, QStringLiteral("a full save does not load back"));
    }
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
    checkSaveReadsBack(applied);
    return 0;
}
