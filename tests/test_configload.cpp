/*
 * Tests loadConfiguration, parseConfigFile, dryRun and previewLoad against a scripted link, then
 * against a simulated controller. A load checks the file against identity registers 0 and 1 before
 * it changes anything. It then queues writes for the configuration registers, followed by the
 * store command :SU#. runToEnd drains that queue and returns the list of commands sent. A refused
 * file leaves the tables, status flags and queue as they were and sends nothing, and dry runs and
 * previews only compare the file with the tool's tables.
 */
#include "device/bulkroutines.h"
#include "device/regclass.h"
#include "device/writeoutcome.h"
#include "files/configload.h"
#include "files/loadpreview.h"
#include "files/savesequence.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/linkfixture.h"
#include "support/testfiles.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Splits a data file into one expected command per line; SkipEmptyParts drops a trailing newline,
// so the list size equals the number of commands.
QStringList expectedCommands(const QString &name)
{
    return QString::fromLatin1(testData(name)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A connected controller whose registers 0 and 1 match the saved files in
// tests/data (register i = hex 000102ii, type in the top byte of 00); every
// other register holds 0 until the load writes it.
class ConfigLoadTest : public ScriptedLinkFixture
{
protected:
    // The file stores each register's bytes lowest first, so RTable[0] = 0x00010200 appears as R 0
    // 00020100, and type 3 in the top byte appears as 00020103. copyTableToRecord makes the record
    // agree with the tables before the load starts.
    void connectTo(uint8_t type)
    {
        link.tables.RTable[0] = int32_t(uint32_t(type) << 24 | 0x00010200);
        link.tables.RTable[1] = 0x00010201;
        link.tables.copyTableToRecord();
    }
};

// One accepted file: the controller type, the saved file, the file of expected commands, and the
// number of register writes before the store. The type 3 file expects one write fewer than type 0.
struct MatchingCase
{
    const char *name;
    uint8_t type;
    const char *file;
    const char *commands;
    int writes;
};

class MatchingFileTest : public ConfigLoadTest, public ::testing::WithParamInterface<MatchingCase>
{
};

TEST_P(MatchingFileTest, SendsEveryConfigurationRegisterThenStores)
{
    const MatchingCase &c = GetParam();
    connectTo(c.type);
    // Set by the callback that loadConfiguration runs once it accepts the file; RefusedFileTest
    // shows that a refused file never runs it.
    bool shown = false;
    const ConfigFile file = loadConfiguration(link, testData(QLatin1String(c.file)), [&] {
        // The comms frame is filled from the refreshed record before
        // anything goes to the controller.
        shown = true;
        EXPECT_EQ(link.tables.RRecord[40], 0x12345678);
        EXPECT_TRUE(fake->written.isEmpty());
    });
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    EXPECT_TRUE(shown);
    // loadConfiguration sets the status flags itself; the queued writes only go out later, when
    // runToEnd pumps events.
    EXPECT_EQ(link.tables.StatusFlags, 0x0000A500);

    const QStringList sent = runToEnd();
    const QStringList expected = expectedCommands(QLatin1String(c.commands));
    // The command file must hold exactly the writes plus the closing store, so a wrong count in
    // the case table fails here and not as an unclear list mismatch.
    ASSERT_EQ(expected.size(), c.writes + 1);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(sent.last(), QLatin1String(":SU#"));
    // QueuePos is back at -1 once the queue has run to its end.
    EXPECT_EQ(link.QueuePos, -1);
}

// The all-nonvolatile save must produce exactly the same commands as the plain type 0 save.
INSTANTIATE_TEST_SUITE_P(Types, MatchingFileTest,
    ::testing::Values(MatchingCase {"type0", 0, "save_type0.cfg", "load_type0_commands.txt", 220},
        MatchingCase {"type3", 3, "save_type3.cfg", "load_type3_commands.txt", 219},
        MatchingCase {"type0_all_nonvol", 0, "save_type0_all.cfg", "load_type0_commands.txt", 220}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConfigLoadTest, TypeZeroWriteCarriesTheFileValuesLiterally)
{
    connectTo(0);
    ASSERT_TRUE(loadConfiguration(link, testData(QStringLiteral("save_type0.cfg"))).ok());
    const QStringList sent = runToEnd();
    // Each write is :W, then the register index as two hex digits, then the file's eight hex
    // characters unchanged. Register 34 is 22 and carries 22020100, and the line N 40 78563412
    // becomes :W2878563412#.
    EXPECT_EQ(sent.first(), QLatin1String(":W2222020100#"));
    EXPECT_TRUE(sent.contains(QStringLiteral(":W2878563412#")));
    EXPECT_TRUE(sent.contains(QStringLiteral(":WC8FFFFFFFF#")));
    EXPECT_FALSE(sent.contains(QStringLiteral(":W3939020100#"))); // register 57 is read-only on type 0
    // Register 255 (FF) is the last write, directly before the store.
    EXPECT_EQ(sent[sent.size() - 2], QLatin1String(":WFFFF020100#"));
}

// A file that loadConfiguration must refuse, with the error it must report.
struct RefusedCase
{
    const char *name;
    QByteArray contents;
    ConfigFile::Error error;
};

class RefusedFileTest : public ConfigLoadTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedFileTest, ChangesNothingAndSendsNothing)
{
    const RefusedCase &c = GetParam();
    connectTo(0);
    // Values that differ from the fixture's, so a load that wrote anything before failing would
    // show up in the comparisons below.
    link.tables.RTable[40] = 77;
    link.tables.StatusFlags = 3;
    const RegisterTables before = link.tables;
    bool shown = false;
    const ConfigFile file = loadConfiguration(link, c.contents, [&] { shown = true; });
    EXPECT_EQ(file.error, c.error) << file.detail.toStdString();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(fake->written.isEmpty());
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.tables.RTable, before.RTable);
    EXPECT_EQ(link.tables.RRecord, before.RRecord);
    EXPECT_EQ(link.tables.StatusFlags, before.StatusFlags);
}

namespace {

// Prefixes identity lines that match connectTo(0), so only the body decides whether the file is
// refused.
QByteArray withIdentity(const QByteArray &body)
{
    return "#CFG_Format=1\r\nR 0 00020100\r\nR 1 01020100\r\n" + body;
}

// The type-0 file with one line changed.
QByteArray savedWith(const QByteArray &from, const QByteArray &to)
{
    QByteArray file = testData(QStringLiteral("save_type0.cfg"));
    file.replace(from, to);
    return file;
}

} // namespace

// The identity is checked across the whole file: in mismatch_after_applied_lines the wrong R 0
// line comes after N and S lines, and those earlier lines must leave no trace. The index 00 is
// refused as malformed even though it is valid hex, and 300 lies beyond register 255.
INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest,
    ::testing::Values(RefusedCase {"other_controller_register_1", savedWith("R 1 01020100", "R 1 01020101"),
                          ConfigFile::Error::IdentityMismatch},
        RefusedCase {"other_type", savedWith("R 0 00020100", "R 0 00020103"), ConfigFile::Error::IdentityMismatch},
        RefusedCase {"mismatch_after_applied_lines",
            "#CFG_Format=1\r\nN 40 09000000\r\nS 0 01000000\r\nR 0 00020103\r\n", ConfigFile::Error::IdentityMismatch},
        RefusedCase {"lower_case_value", savedWith("N 40 78563412", "N 40 78563a12"), ConfigFile::Error::Malformed},
        RefusedCase {"leading_zero_index_escaping_the_identity", withIdentity("N 00 00020103\r\n"),
            ConfigFile::Error::Malformed},
        RefusedCase {"index_not_a_number", withIdentity("N x 00020103\r\n"), ConfigFile::Error::Malformed},
        RefusedCase {"index_300", withIdentity("N 300 00000000\r\n"), ConfigFile::Error::Malformed},
        RefusedCase {"short_value", savedWith("N 40 78563412", "N 40 785634"), ConfigFile::Error::Malformed},
        RefusedCase {"empty_file", QByteArray(), ConfigFile::Error::Malformed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConfigLoadTest, FileOfOnlyRLinesStillWritesTheCurrentConfiguration)
{
    connectTo(0);
    link.tables.RTable[40] = 0x0A;
    const RegisterTables before = link.tables;
    // R lines set nothing in the tables, so register 40 keeps 0x0A. The load still writes all 220
    // configuration registers from the tables, plus the store, giving 221 commands.
    ASSERT_TRUE(loadConfiguration(link, withIdentity("R 40 0B000000\r\nR 41 0C000000\r\n")).ok());
    EXPECT_EQ(link.tables.RTable, before.RTable);
    const QStringList sent = runToEnd();
    EXPECT_EQ(sent.size(), 221);
    // 0x0A sent lowest byte first is 0A000000 after the index 28.
    EXPECT_TRUE(sent.contains(QStringLiteral(":W280A000000#")));
}

TEST_F(ConfigLoadTest, DryRunListsDifferencesAndSendsNothing)
{
    connectTo(0);
    const RegisterTables before = link.tables;
    const ConfigFile file = parseConfigFile(withIdentity("N 0 00020100\r\n" // the same as the controller
                                                         "N 3 05000000\r\n" // read-only on type 0
                                                         "N 40 02010000\r\n" // differs
                                                         "N 41 00000000\r\n" // the same (0)
                                                         "N 57 01000000\r\n"), // read-only on type 0
        link.tables);
    ASSERT_TRUE(file.ok());
    // dryRun lists only registers whose file value differs from the tables. Read-only ones are
    // listed with written false, while registers 0 and 41 match and are left out.
    const QList<RegisterChange> changes = dryRun(file, link.tables);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].index, 3);
    EXPECT_FALSE(changes[0].written);
    EXPECT_EQ(changes[1].index, 40);
    EXPECT_EQ(changes[1].current, 0);
    // 02010000 read lowest byte first is 0x00000102, which is 258.
    EXPECT_EQ(changes[1].fromFile, 258);
    EXPECT_TRUE(changes[1].written);
    EXPECT_EQ(changes[2].index, 57);
    EXPECT_FALSE(changes[2].written);
    EXPECT_TRUE(fake->written.isEmpty());
    EXPECT_EQ(link.tables.RTable, before.RTable);
}

// --- a round trip through the simulated controller ---------------------------

class RoundTripTest : public ::testing::Test
{
protected:
    // Connects a DeviceLink to a simulated type 0 controller and starts the link's timer, which
    // drives the queue while pumpUntil processes events.
    void SetUp() override
    {
        SimOptions options;
        options.deviceType = 0;
        auto port = std::make_unique<SimulatedPort>(options);
        sim = port.get();
        link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
        link.startTimer();
    }

    // Pumps events until the link has no queue running; false means pumpUntil gave up first.
    bool runToEnd()
    {
        return pumpUntil([&] { return !link.isRunning(); });
    }

    // Changes one register on the controller: sets the tool's value, queues a single write for it,
    // and waits until the queue has finished.
    void write(int index, int32_t value)
    {
        link.tables.RTable[index] = value;
        link.loadQueue({commands::MakeWriteR(link.tables, index)}, 1);
        ASSERT_TRUE(runToEnd());
        ASSERT_EQ(link.QueuePos, -1);
    }

    DeviceLink link;
    SimulatedPort *sim = nullptr;
};

TEST_F(RoundTripTest, SaveChangeLoadRestoresEveryNRegisterAndNoRRegister)
{
    // Save, as the window does.
    SaveSequence save(link);
    QTimer saveTimer;
    QObject::connect(&saveTimer, &QTimer::timeout, &save, &SaveSequence::tick);
    saveTimer.start(SaveSequence::kInterval);
    // 30 seconds bounds the whole save, and every register must have answered for the saved file
    // to be complete.
    ASSERT_TRUE(pumpUntil([&] { return save.isFinished(); }, std::chrono::seconds(30)));
    saveTimer.stop();
    ASSERT_TRUE(save.unansweredRegisters().isEmpty());
    const QByteArray saved = save.fileContents(false);
    const auto atSave = link.tables.RTable;

    // Change configuration and identity registers on the controller.
    const uint8_t type = link.tables.deviceType();
    for (int index : {34, 40, 100, 255})
        write(index, atSave[index] ^ 0x5A5A5A5A);
    for (int index : {5, 33}) // vendor name, comms settings: "R" registers
        write(index, atSave[index] ^ 0x00000101);
    const auto changed = link.tables.RTable;

    // Recording starts only now, so the record holds the load's commands and not the single writes
    // above.
    sim->setRecording(true);
    const ConfigFile file = loadConfiguration(link, saved);
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(link.QueuePos, -1);
    for (const ReceivedCommand &command : sim->record()) {
        if (command.command.startsWith(":W")) {
            // Characters 2 and 3 of :Wiivvvvvvvv# are the register index in hex.
            const int index = command.command.mid(2, 2).toInt(nullptr, 16);
            EXPECT_EQ(GetRegClass(type, index), QLatin1String("N")) << command.command.constData();
        }
    }
    EXPECT_EQ(sim->record().back().command, QByteArray(":SU#"));

    // Read back what the controller holds now.
    link.tables.RTable.fill(0);
    ReadAllRam(link);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(link.QueuePos, -1);
    for (int i = 0; i < 256; ++i) {
        if (GetRegClass(type, i) == QLatin1String("N")) {
            EXPECT_EQ(link.tables.RTable[i], atSave[i]) << "N register " << i << " restored";
        } else {
            EXPECT_EQ(link.tables.RTable[i], changed[i]) << "R register " << i << " untouched";
        }
    }
}

// The preview before a load: the writes whose value the controller does not
// already hold, and the count of the others.
TEST_F(ConfigLoadTest, PreviewListsTheWritesThatChangeAValue)
{
    connectTo(0);
    link.tables.RTable[41] = 7;
    const ConfigFile file = parseConfigFile(
        "#CFG_Format=1\r\nR 0 00020100\r\nR 1 01020100\r\nN 40 05000000\r\nN 41 07000000\r\nR 33 05010100\r\n",
        link.tables);
    ASSERT_TRUE(file.ok()) << file.detail.toStdString();
    // known marks which registers the controller has reported; in the first preview every register
    // is known.
    std::array<bool, 256> known;
    known.fill(true);

    // written must list the same registers that a load would queue. Of the 220, only register 40
    // differs (tables 0, file 5), so 219 are unchanged; register 41 holds 7 in both the tables and
    // the file.
    const LoadPreview all = previewLoad(file, link.tables, known);
    EXPECT_EQ(all.written, writtenRegisters(configurationWrites(file, link.tables)));
    ASSERT_EQ(all.written.size(), 220);
    EXPECT_EQ(all.unchanged, 219);
    ASSERT_EQ(all.changes.size(), 1) << "an R line is never written";
    EXPECT_EQ(all.changes[0].changed, QList<int>({40}));
    EXPECT_EQ(all.changes[0].firstWords, QStringLiteral("00000000"));
    EXPECT_EQ(all.changes[0].secondWords, QStringLiteral("05000000"));
    EXPECT_TRUE(fake->written.isEmpty()) << "a preview sends nothing";

    // A register the controller has not reported is written with what the
    // tool holds: it shows as a change from no value.
    known[50] = false;
    const LoadPreview unread = previewLoad(file, link.tables, known);
    // Register 50 drops out of the unchanged count, from 219 to 218, and joins the changes after
    // register 40.
    EXPECT_EQ(unread.unchanged, 218);
    ASSERT_EQ(unread.changes.size(), 2);
    EXPECT_EQ(unread.changes[1].changed, QList<int>({50}));
    EXPECT_EQ(unread.changes[1].firstText, QStringLiteral("no value"));
}
