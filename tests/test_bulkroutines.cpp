#include "device/bulkroutines.h"
#include "device/knownregisters.h"
#include "device/regclass.h"
#include "link/devicelink.h"
#include "support/linkfixture.h"
#include "support/qtprint.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

// The link on a fake port; the scripted controller answers every command.
using BulkTest = ScriptedLinkFixture;

// --- register class ---------------------------------------------------------

struct ClassCase
{
    const char *name;
    uint8_t type;
    std::set<int> readOnly; // every other index is "N" (for a known type)
};

class RegClassTest : public ::testing::TestWithParam<ClassCase>
{
};

TEST_P(RegClassTest, EveryIndexHasTheTypesClass)
{
    const ClassCase &c = GetParam();
    for (int i = 0; i < 256; ++i) {
        const QString expected = c.readOnly.count(i) ? QStringLiteral("R") : QStringLiteral("N");
        EXPECT_EQ(GetRegClass(c.type, i), expected) << "index " << i;
    }
}

std::set<int> identityAnd(std::initializer_list<int> extra)
{
    std::set<int> out(extra);
    for (int i = 0; i <= 33; ++i)
        out.insert(i);
    out.insert(35);
    return out;
}

INSTANTIATE_TEST_SUITE_P(KnownTypes, RegClassTest,
    ::testing::Values(ClassCase {"type0", 0, identityAnd({57})}, ClassCase {"type1", 1, identityAnd({37})},
        ClassCase {"type2", 2, identityAnd({52})}, ClassCase {"type3", 3, identityAnd({60, 61})}),
    [](const auto &info) { return std::string(info.param.name); });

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
    void (*routine)(DeviceLink &);
    int startPos;
    int count;
    int entries; // commands in the sequence
    const char *first; // the command sent first
    const char *second; // sent after the first reply
    const char *last; // the last command of the sequence
};

class RoutineTest : public BulkTest, public ::testing::WithParamInterface<RoutineCase>
{
};

TEST_P(RoutineTest, LoadsTheQueueAndSendsTheFirstEntry)
{
    const RoutineCase &c = GetParam();
    link.tables.LTable[0] = 0x12345678;
    link.tables.RTable[1] = 0x0000A0B0;
    link.tables.RTable[255] = -2;
    link.CmdQueue[0] = QStringLiteral("untouched");
    c.routine(link);

    EXPECT_EQ(link.QueuePos, c.startPos);
    EXPECT_EQ(link.QueueCount, c.count);
    EXPECT_EQ(sent(), QStringList {c.first});
    EXPECT_TRUE(link.CmdQueue[c.startPos + c.entries].isEmpty()) << "end mark";
    if (c.startPos == 1) {
        EXPECT_EQ(link.CmdQueue[0], QLatin1String("untouched"));
    }

    const QStringList sent = runToEnd();
    EXPECT_EQ(link.QueuePos, -1);
    ASSERT_EQ(sent.size(), c.entries);
    if (c.entries > 1) {
        EXPECT_EQ(sent[1], QLatin1String(c.second));
    }
    EXPECT_EQ(sent.last(), QLatin1String(c.last));
    EXPECT_EQ(link.progress.label(), QLatin1String("100%"));
}

INSTANTIATE_TEST_SUITE_P(Routines, RoutineTest,
    ::testing::Values(RoutineCase {"ReadLogo", ReadLogo, 0, 129, 128, ":L00#", ":L01#", ":L7F#"},
        RoutineCase {"WriteLogo", WriteLogo, 0, 129, 128, ":L0078563412#", ":L0100000000#", ":L7F00000000#"},
        RoutineCase {"ReadAllRam", ReadAllRam, 0, 258, 257, ":R00#", ":R01#", ":U05#"},
        RoutineCase {"ReadAllFlash", ReadAllFlash, 0, 258, 257, ":N00#", ":N01#", ":U05#"},
        RoutineCase {"WriteAllCnf", WriteAllCnf, 1, 256, 255, ":W01B0A00000#", ":W0200000000#", ":WFFFEFFFFFF#"},
        RoutineCase {"ProfileToFlash", ProfileToFlash, 0, 1, 1, ":SP#", "", ":SP#"}),
    [](const auto &info) { return std::string(info.param.name); });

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
    ASSERT_EQ(link.QueuePos, 1);
    EXPECT_EQ(link.progress.label(), QLatin1String("0%"));
    fake->receive("!W0100000000#");
    // Position 2 of 256 after the first reply: the bar starts one step in.
    EXPECT_EQ(link.QueuePos, 2);
    EXPECT_DOUBLE_EQ(link.progress.barFraction(), 2.0 / 256.0);
    const QStringList sent = runToEnd();
    for (const QString &command : sent)
        EXPECT_FALSE(command.startsWith(QLatin1String(":W00"))) << command.toStdString();
}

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
    int writes;
};

class WriteConfigurationTest : public BulkTest, public ::testing::WithParamInterface<ConfigWriteCase>
{
};

TEST_P(WriteConfigurationTest, WritesTheConfigurationRegistersThenStores)
{
    const ConfigWriteCase &c = GetParam();
    link.tables.RTable[0] = int32_t(uint32_t(c.type) << 24);
    WriteConfiguration(link);
    EXPECT_EQ(link.QueueCount, c.writes + 2);
    const QStringList sent = runToEnd();
    ASSERT_EQ(sent.size(), c.writes + 1);
    EXPECT_EQ(sent.last(), QLatin1String(":SU#"));
    EXPECT_EQ(sent.filter(QStringLiteral(":W")).size(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(Types, WriteConfigurationTest,
    ::testing::Values(ConfigWriteCase {"type0", 0, 220}, ConfigWriteCase {"type1", 1, 220},
        ConfigWriteCase {"type2", 2, 220}, ConfigWriteCase {"type3", 3, 219}, ConfigWriteCase {"type4", 4, 0},
        ConfigWriteCase {"typeFF", 0xFF, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BulkTest, TypeZeroWritesHex22And24To38And3AToFF)
{
    // Registers 22, 24..38 and 3A..FF hex, in that order.
    QStringList expected;
    QList<int> indexes {0x22};
    for (int i = 0x24; i <= 0x38; ++i)
        indexes << i;
    for (int i = 0x3A; i <= 0xFF; ++i)
        indexes << i;
    for (int i : indexes) {
        const QString index = QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        expected << QStringLiteral(":W") + index + index + QStringLiteral("000000#");
    }
    expected << QStringLiteral(":SU#");
    for (int i = 1; i < 256; ++i)
        link.tables.RTable[i] = i;
    WriteConfiguration(link);
    EXPECT_EQ(runToEnd(), expected);
}

TEST_F(BulkTest, MainWriteSendsTheTypedRecordEdits)
{
    const KnownRegisters known(link);
    link.tables.RTable[0] = 0x00000000;
    link.tables.RRecord[40] = 0x11223344; // an edit made through a typed field
    link.tables.RTable[40] = 0;
    MainWrite(link, known);
    const QStringList sent = runToEnd();
    EXPECT_TRUE(sent.contains(QStringLiteral(":W2844332211#")));
    EXPECT_EQ(link.tables.RTable[40], 0x11223344);
}

TEST_F(BulkTest, MainWriteSendsOnlyWhatTheControllerReported)
{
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
    EXPECT_EQ(writeNow(), (QStringList {":W4040000100#", ":SU#"}));
    EXPECT_EQ(controller.r[41], 0x00010029) << "an unread setting keeps its value";

    // After a full read every configuration register goes back as read.
    ReadAllRam(link);
    runToEnd();
    const QStringList all = writeNow();
    EXPECT_EQ(all.size(), 221);
    EXPECT_TRUE(all.contains(QStringLiteral(":W2929000100#")));

    // Another controller on the line (register 01 differs): what was read
    // from the first one is not written into it.
    controller.r[1] = 0x10000002;
    link.loadQueue({":R01#"}, 2);
    runToEnd();
    EXPECT_EQ(writeNow(), QStringList {":SU#"});
}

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

    const LogoFile logo = LoadLogoFile(link, path);
    ASSERT_TRUE(logo.ok());
    EXPECT_EQ(link.QueueCount, 128);
    const QStringList sent = runToEnd();
    ASSERT_EQ(sent.size(), 128);
    EXPECT_EQ(sent.first(), QLatin1String(":L000102A0FF#"));
    EXPECT_EQ(sent.last(), QLatin1String(":L7F0102A0FF#"));
    EXPECT_EQ(controller.l[0x7F], int32_t(0xFFA00201));
}

TEST_F(BulkTest, RefusedOrUnreadableLogoFileSendsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.lgo"));
    writeFile(path, logoLines(3) + ":SR#\r\n");
    link.QueuePos = -1;

    EXPECT_FALSE(LoadLogoFile(link, path).ok());
    EXPECT_FALSE(LoadLogoFile(link, dir.filePath(QStringLiteral("missing.lgo"))).ok());
    EXPECT_TRUE(fake->written.isEmpty());
    EXPECT_EQ(link.QueuePos, -1);
}
