/*
 * Tests the bulk register routines. It checks the register class given for each index and
 * controller type, and the command queue that each bulk routine loads and then steps through as
 * the scripted controller answers. It also checks that the configuration write and the main write
 * only send what the controller reported, that this record is forgotten when the controller or
 * port changes, how an unconfirmed write is reported, and how logo files are parsed and loaded.
 * Most tests start a routine and then call runToEnd. runToEnd lets the controller answer until the
 * queue stops and returns every command sent so far. That is why later tests slice off the
 * commands already counted by sent().
 */
#include "device/bulkroutines.h"
#include "device/knownregisters.h"
#include "device/regclass.h"
#include "device/writeoutcome.h"
#include "link/devicelink.h"
#include "support/linkfixture.h"
#include "support/qtprint.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

// The link on a fake port; the scripted controller answers every command.
using BulkTest = ScriptedLinkFixture;

// --- register class ---------------------------------------------------------

struct ClassCase
{
    const char *name;
    // Controller type, passed to GetRegClass as its first argument.
    uint8_t type;
    std::set<int> readOnly; // every other index is "N" (for a known type)
};

// Runs one instance per known controller type, each with its own set of read-only indexes.
class RegClassTest : public ::testing::TestWithParam<ClassCase>
{
};

// Every one of the 256 indexes is checked. Any index not in readOnly must give "N", so a new
// read-only index also fails the test.
TEST_P(RegClassTest, EveryIndexHasTheTypesClass)
{
    const ClassCase &c = GetParam();
    for (int i = 0; i < 256; ++i) {
        const QString expected = c.readOnly.count(i) ? QStringLiteral("R") : QStringLiteral("N");
        EXPECT_EQ(GetRegClass(c.type, i), expected) << "index " << i;
    }
}

// Builds the read-only set that all known types share, 0..33 and 35, plus the type's own extras.
// For example, identityAnd({57}) holds 0..33, 35 and 57, which is 36 indexes. Index 34 is left
// out, so it stays "N".
std::set<int> identityAnd(std::initializer_list<int> extra)
{
    std::set<int> out(extra);
    for (int i = 0; i <= 33; ++i)
        out.insert(i);
    out.insert(35);
    return out;
}

// Covers types 0 to 3. Type 3 has two extra read-only indexes. The lambda uses each case's name as
// the test name suffix.
INSTANTIATE_TEST_SUITE_P(KnownTypes, RegClassTest,
    ::testing::Values(ClassCase {"type0", 0, identityAnd({57})}, ClassCase {"type1", 1, identityAnd({37})},
        ClassCase {"type2", 2, identityAnd({52})}, ClassCase {"type3", 3, identityAnd({60, 61})}),
    [](const auto &info) { return std::string(info.param.name); });

// Any type outside 0..3 gives an empty class for every sampled index. That includes index 0, which
// is "R" for the known types.
TEST(RegClass, UnknownTypesHaveNoClass)
{
    for (int type : {4, 7, 0x80, 0xFF}) {
        for (int i : {0, 1, 34, 40, 255})
            EXPECT_TRUE(GetRegClass(uint8_t(type), i).isEmpty()) << type << " " << i;
    }
}

// --- the queue of each routine -----------------------------------------------

struct RoutineCase
{
    const char *name;
    // The bulk routine under test; it is called with the fixture's link.
    void (*routine)(DeviceLink &);
    // Queue position expected right after the call. WriteAllCnf starts at 1, so queue entry 0 is
    // not part of its sequence.
    int startPos;
    // QueueCount value the routine is expected to set.
    int count;
    int entries; // commands in the sequence
    const char *first; // the command sent first
    const char *second; // sent after the first reply
    const char *last; // the last command of the sequence
};

// Combines the link fixture with the per-routine parameters.
class RoutineTest : public BulkTest, public ::testing::WithParamInterface<RoutineCase>
{
};

TEST_P(RoutineTest, LoadsTheQueueAndSendsTheFirstEntry)
{
    const RoutineCase &c = GetParam();
    // Seeds the tables so that each write carries a value that can be recognised. LTable[0] =
    // 0x12345678 appears as ":L0078563412#", least significant byte first. RTable[1] = 0x0000A0B0
    // gives ":W01B0A00000#", and RTable[255] = -2 gives ":WFFFEFFFFFF#".
    link.tables.LTable[0] = 0x12345678;
    link.tables.RTable[1] = 0x0000A0B0;
    link.tables.RTable[255] = -2;
    // A marker that lets the test see that a routine starting at position 1 leaves entry 0 alone.
    link.CmdQueue[0] = QStringLiteral("untouched");
    c.routine(link);

    // Right after the call only the first command has gone out; the rest wait for replies.
    EXPECT_EQ(link.QueuePos, c.startPos);
    EXPECT_EQ(link.QueueCount, c.count);
    EXPECT_EQ(sent(), QStringList {c.first});
    // The slot after the last command must be empty, because that is how the end of the sequence
    // is marked.
    EXPECT_TRUE(link.CmdQueue[c.startPos + c.entries].isEmpty()) << "end mark";
    if (c.startPos == 1) {
        EXPECT_EQ(link.CmdQueue[0], QLatin1String("untouched"));
    }

    // runToEnd includes the first command, which was sent earlier, so the size equals the number
    // of entries.
    const QStringList sent = runToEnd();
    // A finished sequence leaves the position at -1.
    EXPECT_EQ(link.QueuePos, -1);
    ASSERT_EQ(sent.size(), c.entries);
    // ProfileToFlash has a single entry and an empty "second", so the check is skipped for it.
    if (c.entries > 1) {
        EXPECT_EQ(sent[1], QLatin1String(c.second));
    }
    EXPECT_EQ(sent.last(), QLatin1String(c.last));
    EXPECT_EQ(link.progress.label(), QLatin1String("100%"));
}

// Logo routines cover indexes 00..7F. The RAM and flash reads are 256 register reads followed by
// ":U05#", which makes 257 commands.
INSTANTIATE_TEST_SUITE_P(Routines, RoutineTest,
    ::testing::Values(RoutineCase {"ReadLogo", ReadLogo, 0, 129, 128, ":L00#", ":L01#", ":L7F#"},
        RoutineCase {"WriteLogo", WriteLogo, 0, 129, 128, ":L0078563412#", ":L0100000000#", ":L7F00000000#"},
        RoutineCase {"ReadAllRam", ReadAllRam, 0, 258, 257, ":R00#", ":R01#", ":U05#"},
        RoutineCase {"ReadAllFlash", ReadAllFlash, 0, 258, 257, ":N00#", ":N01#", ":U05#"},
        RoutineCase {"WriteAllCnf", WriteAllCnf, 1, 256, 255, ":W01B0A00000#", ":W0200000000#", ":WFFFEFFFFFF#"},
        RoutineCase {"ProfileToFlash", ProfileToFlash, 0, 1, 1, ":SP#", "", ":SP#"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each register gets a distinct value, and i % 7 varies the high byte too. U5 starts at -1, so the
// expected 0 can only come from the ":U05#" reply.
TEST_F(BulkTest, ReadAllRamRefreshesEveryRegisterAndU5)
{
    for (int i = 0; i < 256; ++i)
        controller.r[i] = 0x01000000 * (i % 7) + i;
    link.tables.U5 = -1;
    ReadAllRam(link);
    const QStringList sent = runToEnd();
    EXPECT_EQ(sent.size(), 257);
    EXPECT_EQ(link.tables.RTable, controller.r);
    EXPECT_EQ(link.tables.U5, 0);
}

TEST_F(BulkTest, WriteAllCnfNeverWritesRegisterZeroAndCountsFromOne)
{
    WriteAllCnf(link);
    // The sequence starts at position 1, and the bar shows 0% before any reply.
    ASSERT_EQ(link.QueuePos, 1);
    EXPECT_EQ(link.progress.label(), QLatin1String("0%"));
    fake->receive("!W0100000000#");
    // Position 2 of 256 after the first reply: the bar starts one step in.
    EXPECT_EQ(link.QueuePos, 2);
    // The fraction is the position over the queue count: 2 / 256.
    EXPECT_DOUBLE_EQ(link.progress.barFraction(), 2.0 / 256.0);
    const QStringList sent = runToEnd();
    // No command of the sequence may touch register 00.
    for (const QString &command : sent)
        EXPECT_FALSE(command.startsWith(QLatin1String(":W00"))) << command.toStdString();
}

// After the replies to R00 and R01, ":R02#" has already gone out. Then ReadAllFlash replaces the
// queue, so exactly three reads precede the 257 flash commands.
TEST_F(BulkTest, StartingOneRoutineCutsOffTheRunningOne)
{
    ReadAllRam(link);
    fake->receive("!R0000000000#");
    fake->receive("!R0100000000#");
    ReadAllFlash(link);
    const QStringList sent = runToEnd();
    EXPECT_EQ(sent.mid(0, 4), (QStringList {":R00#", ":R01#", ":R02#", ":N00#"}));
    EXPECT_EQ(sent.size(), 3 + 257);
    EXPECT_EQ(sent.filter(QStringLiteral(":R")).size(), 3);
}

// --- WriteConfiguration and the main "Write" ---------------------------------

struct ConfigWriteCase
{
    const char *name;
    uint8_t type;
    // Number of ":W" commands expected for the type placed in register 0.
    int writes;
};

class WriteConfigurationTest : public BulkTest, public ::testing::WithParamInterface<ConfigWriteCase>
{
};

TEST_P(WriteConfigurationTest, WritesTheConfigurationRegistersThenStores)
{
    const ConfigWriteCase &c = GetParam();
    // The type sits in the most significant byte of register 0.
    link.tables.RTable[0] = int32_t(uint32_t(c.type) << 24);
    WriteConfiguration(link);
    // QueueCount is two more than the writes, while the commands sent are the writes plus ":SU#".
    EXPECT_EQ(link.QueueCount, c.writes + 2);
    const QStringList sent = runToEnd();
    ASSERT_EQ(sent.size(), c.writes + 1);
    EXPECT_EQ(sent.last(), QLatin1String(":SU#"));
    EXPECT_EQ(sent.filter(QStringLiteral(":W")).size(), c.writes);
}

// Types 0 to 2 write 220 registers and type 3 writes 219. Types 4 and FF write nothing but still
// send ":SU#".
INSTANTIATE_TEST_SUITE_P(Types, WriteConfigurationTest,
    ::testing::Values(ConfigWriteCase {"type0", 0, 220}, ConfigWriteCase {"type1", 1, 220},
        ConfigWriteCase {"type2", 2, 220}, ConfigWriteCase {"type3", 3, 219}, ConfigWriteCase {"type4", 4, 0},
        ConfigWriteCase {"typeFF", 0xFF, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BulkTest, TypeZeroWritesHex22And24To38And3AToFF)
{
    // Registers 22, 24..38 and 3A..FF hex, in that order.
    QStringList expected;
    // 1 + 21 (0x24..0x38) + 198 (0x3A..0xFF) gives the 220 writes of type 0.
    QList<int> indexes {0x22};
    for (int i = 0x24; i <= 0x38; ++i)
        indexes << i;
    for (int i = 0x3A; i <= 0xFF; ++i)
        indexes << i;
    for (int i : indexes) {
        // Two upper-case hex digits, the format the commands use for the index.
        const QString index = QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        // Because RTable[i] = i, the value bytes are the index and then three zero bytes. For
        // example, 0x22 gives ":W2222000000#".
        expected << QStringLiteral(":W") + index + index + QStringLiteral("000000#");
    }
    expected << QStringLiteral(":SU#");
    // Register 0 is not set here, so the type byte stays as the fixture left it.
    for (int i = 1; i < 256; ++i)
        link.tables.RTable[i] = i;
    WriteConfiguration(link);
    EXPECT_EQ(runToEnd(), expected);
}

TEST_F(BulkTest, MainWriteSendsTheTypedRecordEdits)
{
    const KnownRegisters known(link);
    link.tables.RTable[0] = 0x00000000;
    // The value is set only in RRecord, the typed-field copy. MainWrite is expected to send it as
    // ":W28..." (40 is 0x28), with its bytes reversed, and to copy it into RTable[40].
    link.tables.RRecord[40] = 0x11223344; // an edit made through a typed field
    link.tables.RTable[40] = 0;
    MainWrite(link, known);
    const QStringList sent = runToEnd();
    EXPECT_TRUE(sent.contains(QStringLiteral(":W2844332211#")));
    EXPECT_EQ(link.tables.RTable[40], 0x11223344);
}

TEST_F(BulkTest, MainWriteSendsOnlyWhatTheControllerReported)
{
    // Each register value is recognisable. For example, register 0x40 holds 0x00010040 and is
    // written as ":W4040000100#".
    for (int i = 0; i < 256; ++i)
        controller.r[i] = 0x00010000 + i;
    const KnownRegisters known(link);
    // The commands of the sequence started last.
    const auto writeNow = [&] {
        const qsizetype before = sent().size();
        MainWrite(link, known);
        return runToEnd().mid(before);
    };

    // Only a few registers read, as the device page does: the settings the
    // tool never read must not be overwritten with the zeros RTable holds.
    link.loadQueue({":R00#", ":R01#", ":R40#"}, 4);
    runToEnd();
    // Of the three registers read, only 0x40 is a configuration register, so only it and ":SU#"
    // are sent.
    EXPECT_EQ(writeNow(), (QStringList {":W4040000100#", ":SU#"}));
    EXPECT_EQ(controller.r[41], 0x00010029) << "an unread setting keeps its value";

    // After a full read every configuration register goes back as read.
    ReadAllRam(link);
    runToEnd();
    const QStringList all = writeNow();
    // 220 writes for type 0, because register 0 is 0x00010000 and its top byte is 0, plus ":SU#".
    EXPECT_EQ(all.size(), 221);
    // Register 0x29 holds 0x00010029, which is sent as bytes 29 00 01 00.
    EXPECT_TRUE(all.contains(QStringLiteral(":W2929000100#")));

    // Another controller on the line (register 01 differs): what was read
    // from the first one is not written into it.
    controller.r[1] = 0x10000002;
    link.loadQueue({":R01#"}, 2);
    runToEnd();
    EXPECT_EQ(writeNow(), QStringList {":SU#"});
}

// --- the record of what the controller reported -------------------------------

class KnownRegistersTest;

struct ForgetCase
{
    const char *name;
    // Something that happens after the first controller was read.
    std::function<void(KnownRegistersTest &)> happen;
    // Whether the event must clear the record of register 0x40 and emit forgotten.
    bool forgotten;
};

// These helpers are public so that the lambdas in the cases can call them.
class KnownRegistersTest : public BulkTest, public ::testing::WithParamInterface<ForgetCase>
{
public:
    // Reads these commands again from the controller as it is now.
    void readAgain(const QStringList &commands)
    {
        link.loadQueue(commands, int(commands.size()) + 1);
        runToEnd();
    }
    // The controller's answer to a read, put on the line by hand.
    void answer(const QString &command, const QByteArray &reply)
    {
        // Silences the controller for this command so the hand-made reply is the only answer.
        // fake->receive then delivers that reply as if it came from the port.
        controller.silent = {command.toLatin1()};
        link.loadQueue({command}, 2);
        fake->receive(reply);
    }
    ScriptedController &unit() { return controller; }
    void swapPort()
    {
        // The fixture's fake pointer is moved to the new port so later helpers act on it, while
        // the link takes ownership of the port.
        auto port = std::make_unique<FakePort>();
        fake = port.get();
        link.setPort(std::move(port), QStringLiteral("ttyOTHER"));
    }
    void hangUp() { fake->hangUp(); }
};

TEST_P(KnownRegistersTest, RecordBelongsToOneController)
{
    for (int i = 0; i < 256; ++i)
        controller.r[i] = 0x00010000 + i;
    // Register 0 is cleared so that the controller type byte is 0.
    controller.r[0] = 0;
    KnownRegisters known(link);
    int forgottenSignals = 0;
    QObject::connect(&known, &KnownRegisters::forgotten, [&] { ++forgottenSignals; });
    // The first read covers registers 00..03, U00..U03 and 40. The count is 10, one more than the
    // nine commands.
    link.loadQueue(QStringList {":R00#", ":R01#", ":R02#", ":R03#", ":U00#", ":U01#", ":U02#", ":U03#", ":R40#"}, 10);
    runToEnd();
    ASSERT_TRUE(known.isKnown(0x40));
    ASSERT_EQ(forgottenSignals, 0);

    GetParam().happen(*this);
    // The record and the signal must agree: a case either clears isKnown and emits forgotten, or
    // does neither.
    EXPECT_EQ(!known.isKnown(0x40), GetParam().forgotten);
    EXPECT_EQ(forgottenSignals > 0, GetParam().forgotten);
}

// Reading the same values again, or a changed register 02 alone, keeps the record. A changed
// register 03, a different U01 reply, a port swap or a hang-up clears it.
INSTANTIATE_TEST_SUITE_P(Changes, KnownRegistersTest,
    ::testing::Values(ForgetCase {"SameUnitReadAgain",
                          [](KnownRegistersTest &t) {
                              t.readAgain({":R00#", ":R01#", ":R03#", ":U00#"});
                          },
                          false},
        ForgetCase {"DateCodeChangedIsNoOtherUnit",
            [](KnownRegistersTest &t) {
                t.unit().r[2] = 0x00190101;
                t.readAgain({":R02#"});
            },
            false},
        ForgetCase {"OtherSerialNumberSameModel",
            [](KnownRegistersTest &t) {
                t.unit().r[3] = 0x4B0004D3;
                t.readAgain({":R00#", ":R01#", ":R03#"});
            },
            true},
        ForgetCase {
            "OtherUniqueId", [](KnownRegistersTest &t) { t.answer(QStringLiteral(":U01#"), "!U0112345678#"); }, true},
        ForgetCase {"PortChanged", [](KnownRegistersTest &t) { t.swapPort(); }, true},
        ForgetCase {"ConnectionLost", [](KnownRegistersTest &t) { t.hangUp(); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

// --- a write that the controller does not confirm ------------------------------

TEST_F(BulkTest, ConfigurationWriteStopsAtTheFirstUnconfirmedWriteWithoutStoring)
{
    for (int i = 0; i < 256; ++i)
        controller.r[i] = 0x00010000 + i;
    controller.r[0] = 0;
    // A full read first, so that every configuration register is known and will be written.
    ReadAllRam(link);
    runToEnd();

    // The controller restarts while register 40 (hex) is written.
    controller.silent = {":W4040000100#"};
    WriteOutcome outcome;
    // The watch reports the outcome of the sequence it starts through finished.
    WriteWatch watch(link);
    QObject::connect(&watch, &WriteWatch::finished, [&](const WriteOutcome &o) { outcome = o; });
    const qsizetype before = sent().size();
    watch.start([&] { WriteConfiguration(link); });
    const QStringList commands = runToEnd().mid(before);

    EXPECT_EQ(commands.last(), QStringLiteral(":W4040000100#")) << "nothing after the unconfirmed write";
    EXPECT_FALSE(commands.contains(QStringLiteral(":SU#")));
    EXPECT_EQ(link.QueuePos, DeviceLink::kFailed);
    EXPECT_FALSE(watch.active());
    // 1 + 21 + 6 writes before 0x40 are confirmed.
    EXPECT_EQ(outcome.confirmed, 28); // hex 22, 24..38, 3A..3F
    EXPECT_EQ(outcome.unconfirmed, QStringList {":W4040000100#"});
    // 220 writes minus the 29 that went out (28 confirmed plus the unconfirmed one), plus ":SU#",
    // gives 192.
    EXPECT_EQ(outcome.notSent.size(), 220 - 29 + 1);
    EXPECT_EQ(outcome.notSent.last(), QStringLiteral(":SU#"));
    EXPECT_FALSE(outcome.complete());
    // The range is in decimal: 0x40..0xFF is 64-255, which is 192 registers.
    EXPECT_EQ(describeWriteOutcome(outcome, QStringLiteral("ttyUSB0")),
        QStringLiteral("The controller on ttyUSB0 did not confirm every write. 28 of 220 registers were written and "
                       "confirmed. Not written or not confirmed: 64-255, 192 registers. The controller was not told "
                       "to apply them (:SU# was not confirmed); write again to complete it."));

    // Loading again, with the controller back, completes it.
    controller.silent.clear();
    const qsizetype second = sent().size();
    // Starting the watch again gives a fresh outcome; with the controller answering, it becomes
    // complete.
    watch.start([&] { WriteConfiguration(link); });
    const QStringList again = runToEnd().mid(second);
    // 220 writes plus ":SU#".
    EXPECT_EQ(again.size(), 221);
    EXPECT_EQ(again.last(), QStringLiteral(":SU#"));
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(describeWriteOutcome(outcome, QStringLiteral("ttyUSB0")),
        QStringLiteral("220 registers written and confirmed by the controller; it has applied them."));
}

TEST_F(BulkTest, ReadsGoOnPastAnUnansweredCommand)
{
    // For reads, a command with no answer is skipped and the sequence continues.
    controller.silent = {":R05#"};
    ReadAllRam(link);
    const QStringList commands = runToEnd();
    EXPECT_EQ(commands.size(), 257) << "one silent register is no reason to stop a read";
}

struct OutcomeCase
{
    const char *name;
    WriteOutcome outcome;
    const char *message;
};

class WriteOutcomeText : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(WriteOutcomeText, SaysWhatWasWritten)
{
    EXPECT_EQ(describeWriteOutcome(GetParam().outcome, QStringLiteral("ttyS0")), QLatin1String(GetParam().message));
}

// Builds an outcome. By default ":SU#" is not confirmed and the connection is not lost.
WriteOutcome outcomeOf(int confirmed, QStringList unconfirmed, QStringList notSent, bool su = false, bool lost = false)
{
    WriteOutcome o;
    o.confirmed = confirmed;
    o.unconfirmed = std::move(unconfirmed);
    o.notSent = std::move(notSent);
    o.storeAndApplyConfirmed = su;
    o.connectionLost = lost;
    return o;
}

// Totals add the confirmed writes to the unconfirmed and unsent writes, leaving out ":SU#". For
// ConnectionLost, 3 plus ":W26" gives "3 of 4", and 0x26 is shown as 38. Indexes 0x0A and 0x0B,
// being consecutive, are shown as the range "10-11".
INSTANTIATE_TEST_SUITE_P(Outcomes, WriteOutcomeText,
    ::testing::Values(OutcomeCase {"AllConfirmedWithoutStore", outcomeOf(255, {}, {}),
                          "255 registers written and confirmed by the controller."},
        OutcomeCase {"OneConfirmedAndStored", outcomeOf(1, {}, {}, true),
            "1 register written and confirmed by the controller; it has applied them."},
        OutcomeCase {"SilentController", outcomeOf(0, {":W2201000000#"}, {":W2402000000#", ":SU#"}),
            "The controller on ttyS0 did not answer. Nothing was written. Not written or not confirmed: 34, 36, 2 "
            "registers."},
        OutcomeCase {"PortWouldNotOpen", outcomeOf(0, {}, {":W2201000000#", ":SU#"}),
            "Nothing was written: the port ttyS0 could not be used."},
        OutcomeCase {"WriteAllCnfWithGaps", outcomeOf(253, {":W0A00000000#", ":W0B00000000#"}, {}),
            "The controller on ttyS0 did not confirm every write. 253 of 255 registers were written and confirmed. "
            "Not written or not confirmed: 10-11, 2 registers."},
        OutcomeCase {"ConnectionLost", outcomeOf(3, {}, {":W2600000000#", ":SU#"}, false, true),
            "The connection to ttyS0 was lost. 3 of 4 registers were written and confirmed. Not written or not "
            "confirmed: 38, 1 register. The controller was not told to apply them (:SU# was not confirmed); write "
            "again to complete it."}),
    [](const auto &info) { return std::string(info.param.name); });

// --- logo files --------------------------------------------------------------

namespace {

QByteArray logoLines(int count, const char *lineEnd = "\r\n")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray(":L") + QByteArray::number(i % 128, 16).rightJustified(2, '0').toUpper() + "0102A0FF#"
            + lineEnd;
    return out;
}

} // namespace

struct LogoCase
{
    const char *name;
    QByteArray contents;
    int commands; // accepted: commands sent; refused: -1
    int errorLine; // refused: the line named
};

class LogoFileTest : public ::testing::TestWithParam<LogoCase>
{
};

// A refused file has no commands and names its line. The message must contain that line number
// when it is positive.
TEST_P(LogoFileTest, AcceptsOnlyLogoWrites)
{
    const LogoCase &c = GetParam();
    const LogoFile logo = parseLogoFile(c.contents);
    if (c.commands < 0) {
        EXPECT_FALSE(logo.ok());
        EXPECT_TRUE(logo.commands.isEmpty());
        EXPECT_EQ(logo.errorLine, c.errorLine);
        if (c.errorLine > 0) {
            EXPECT_TRUE(logo.error.contains(QString::number(c.errorLine))) << logo.error.toStdString();
        }
    } else {
        EXPECT_TRUE(logo.ok()) << logo.error.toStdString();
        EXPECT_EQ(logo.commands.size(), c.commands);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LogoFileTest,
    ::testing::Values(LogoCase {"three_lines", logoLines(3), 3, 0},
        LogoCase {"unix_line_ends", logoLines(3, "\n"), 3, 0},
        LogoCase {"no_final_line_end", ":L0001020304#\r\n:L01AABBCCDD#", 2, 0},
        LogoCase {"two_hundred_lines_use_128", logoLines(200), 128, 0},
        LogoCase {"stray_line_after_the_128th_is_not_used", logoLines(128) + ":SD#\r\n", 128, 0},
        LogoCase {"restore_defaults_refused", logoLines(4) + ":SD#\r\n" + logoLines(2), -1, 5},
        LogoCase {"reset_refused", ":SR#\r\n", -1, 1}, LogoCase {"register_write_refused", ":W1500000000#\r\n", -1, 1},
        LogoCase {"lower_case_value_refused", ":L000102a0ff#\r\n", -1, 1},
        LogoCase {"index_80_refused", ":L8001020304#\r\n", -1, 1},
        LogoCase {"short_value_refused", ":L000102#\r\n", -1, 1},
        LogoCase {"trailing_blank_refused", ":L0001020304# \r\n", -1, 1},
        LogoCase {"empty_line_refused", logoLines(2) + "\r\n" + logoLines(1), -1, 3},
        LogoCase {"empty_file_refused", QByteArray(), -1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BulkTest, LoadLogoFileSendsTheFirst128LinesAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.lgo"));
    writeFile(path, logoLines(200));

    // Parses the file and, if it is accepted, queues its commands on the link.
    const LogoFile logo = LoadLogoFile(link, path);
    ASSERT_TRUE(logo.ok());
    EXPECT_EQ(link.QueueCount, 128);
    const QStringList sent = runToEnd();
    ASSERT_EQ(sent.size(), 128);
    EXPECT_EQ(sent.first(), QLatin1String(":L000102A0FF#"));
    EXPECT_EQ(sent.last(), QLatin1String(":L7F0102A0FF#"));
    // The line's value bytes 01 02 A0 FF are stored in reverse order, as 0xFFA00201.
    EXPECT_EQ(controller.l[0x7F], int32_t(0xFFA00201));
}

TEST_F(BulkTest, RefusedOrUnreadableLogoFileSendsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.lgo"));
    writeFile(path, logoLines(3) + ":SR#\r\n");
    // A known position, so the test can see that neither call started a sequence.
    link.QueuePos = -1;

    EXPECT_FALSE(LoadLogoFile(link, path).ok());
    // A missing file is refused like a bad one.
    EXPECT_FALSE(LoadLogoFile(link, dir.filePath(QStringLiteral("missing.lgo"))).ok());
    EXPECT_TRUE(fake->written.isEmpty());
    EXPECT_EQ(link.QueuePos, -1);
}
