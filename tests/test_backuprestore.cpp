/*
 * Runs the restore of a backup against the in-process simulated controller on a clock the fixture
 * advances itself. Each test checks what was planned, which commands reached the controller and
 * what the controller holds afterwards. The job first reads the controller and stops with a plan
 * of changes or a refusal. Only after confirm does it write the registers and logo entries and
 * send ":SP#" and ":SR#". It then verifies by reading back. Parameterised cases cover refused
 * backups, and others make the simulator silent, lossy or forgetful at chosen commands.
 */
#include "files/backupfiles.h"
#include "files/configfile.h"
#include "firmware/backuprestore.h"
#include "link/codec.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "sim/registerimage.h"
#include "sim/simulatedport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A backup as the tool writes it: the configuration file of these registers
// (classes of their device type) and the logo file.
RestoreSource backupOf(const RegisterSet &r, const RegisterSet &l)
{
    RegisterTables tables;
    tables.RTable = r;
    tables.LTable = l;
    return restoreSourceFrom(writeConfigFile(tables, false), writeLogoFile(tables));
}

int indexOf(const QByteArray &command)
{
    // Characters 2 and 3 of a command are its register index in hex: ":W1E..." gives 0x1E, which
    // is 30.
    return QByteArray(command.mid(2, 2)).toInt(nullptr, 16);
}

} // namespace

// The restore against the simulated controller on a clock the test moves:
// every step is 20 ms of the link's cycle and one tick of the restore.
class BackupRestoreTest : public ::testing::Test
{
protected:
    void start(SimOptions options = {})
    {
        // The turnaround is forced to zero whatever the caller set. The factory registers and logo
        // come from the same options, so tests compare against what this simulator starts with.
        options.turnaround = 0ms;
        factory = defaultRegisters(options);
        logo = defaultLogo();
        // The port reads the fixture's own now, so simulated time moves only when step() moves it.
        auto port = std::make_unique<SimulatedPort>(options, [this] { return now; });
        sim = port.get();
        sim->setRecording(true);
        link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
    }

    void step()
    {
        // The clock moves first, so replies due by the new time are there when the link ticks.
        // 20000 steps of 20 ms are 400 s of simulated time.
        now += DeviceLink::kTick;
        QCoreApplication::processEvents();
        link.tick();
        job.tick();
    }

    bool stepUntil(const std::function<bool()> &condition, int limit = 20000)
    {
        for (int i = 0; i < limit && !condition(); ++i)
            step();
        // The condition is checked once more after the loop, which tells reaching the limit apart
        // from meeting the condition on the last step.
        return condition();
    }

    // Reads the controller and waits for confirmation.
    void toPlan(const RestoreSource &source, bool otherUnit = false)
    {
        job.start(source, otherUnit);
        // This also ends when the job stops early, for example on a failed read, so callers check
        // the plan or the outcome next.
        ASSERT_TRUE(stepUntil([&] { return !job.isBusy() || job.step() == BackupRestore::kAwaitConfirmation; }));
    }

    // Confirms and runs to the end; true when verified.
    bool confirmAndRun()
    {
        // The simulator's command count before confirmation is where commandsSinceConfirm starts.
        firstAfterPlan = int(sim->record().size());
        if (!job.confirm())
            return false;
        EXPECT_TRUE(stepUntil([&] { return !job.isBusy(); }));
        return job.outcome().ok();
    }

    // Reads what the controller holds now (registers and logo).
    void readController()
    {
        link.loadQueue(readAll(), 385);
        ASSERT_TRUE(stepUntil([&] { return !link.isRunning(); }));
    }

    static QStringList readAll()
    {
        QStringList reads;
        for (int i = 0; i < 256; ++i)
            reads << commands::MakeReadR(i);
        for (int i = 0; i < 128; ++i)
            reads << commands::MakeReadL(i);
        // This gives 256 register reads and 128 logo reads, of which only the first
        // kLastQueueIndex entries are kept.
        return reads.mid(0, DeviceLink::kLastQueueIndex);
    }

    QList<QByteArray> commandsSinceConfirm() const
    {
        QList<QByteArray> out;
        for (size_t i = size_t(firstAfterPlan); i < sim->record().size(); ++i)
            out << sim->record()[i].command;
        return out;
    }

    SimTime now {0};
    DeviceLink link;
    BackupRestore job {link};
    SimulatedPort *sim = nullptr;
    RegisterSet factory {};
    RegisterSet logo {};
    int firstAfterPlan = 0;
};

TEST_F(BackupRestoreTest, ChangedControllerGetsEveryRegisterAndTheLogoBackStoredAfterTheWrites)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The backup differs from the controller in a register of each kind the
    // configuration load would leave alone (01, names, output calibration,
    // trims, filters, field bus) and in configuration registers and logo.
    RegisterSet saved = factory;
    RegisterSet savedLogo = logo;
    // XOR with 0x00A50000 flips bits within bits 16 to 23, so these eleven registers, and no
    // others, differ from the factory values.
    for (int index : {0x01, 0x05, 0x10, 0x17, 0x1A, 0x1E, 0x1F, 0x21, 0x23, 0x40, 0xFF})
        saved[index] ^= 0x00A50000;
    savedLogo[0x00] = 0x11223344;
    savedLogo[0x7F] = 0x55667788;

    ASSERT_NO_FATAL_FAILURE(toPlan(backupOf(saved, savedLogo)));
    const RestorePlan &plan = job.plan();
    ASSERT_FALSE(plan.refused()) << plan.refusal.toStdString();
    QList<int> changed;
    for (const RestoreChange &change : plan.changes) {
        changed << change.index;
        EXPECT_EQ(change.controller, factory[change.index]);
        EXPECT_EQ(change.backup, saved[change.index]);
    }
    // The plan lists changes in register order, so changes[2] is register 0x10.
    EXPECT_EQ(changed, (QList<int> {0x01, 0x05, 0x10, 0x17, 0x1A, 0x1E, 0x1F, 0x21, 0x23, 0x40, 0xFF}));
    EXPECT_EQ(plan.changes[2].name, QStringLiteral("AO1_interceptY"));
    // 257 commands are R 00 to FF and one U command, as counted in the silent-write test below.
    EXPECT_EQ(sim->record().size(), 257u) << "nothing but the read before confirmation";

    ASSERT_TRUE(confirmAndRun()) << job.outcome().detail.toStdString();
    // Every register 01..FF, the 128 logo entries, then ":SP#" and ":SR#".
    const QList<QByteArray> sent = commandsSinceConfirm();
    ASSERT_GE(sent.size(), 255 + 128 + 2);
    // Writes come in register order 01 to FF. For i = 0 the command is ":W01", then eight hex
    // digits of saved[1], then "#".
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(sent[i], (":W" + codec::HexByte(uint8_t(i + 1)) + codec::HexLong(saved[i + 1]) + "#").toLatin1());
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE(sent[255 + i].startsWith(":L" + codec::HexByte(uint8_t(i)).toLatin1()));
    // 383 is 255 writes plus 128 logo entries, so the two service commands sit at 383 and 384.
    EXPECT_EQ(sent[383], QByteArray(":SP#"));
    EXPECT_EQ(sent[384], QByteArray(":SR#"));
    EXPECT_EQ(job.outcome().registersWritten.size(), 255);
    EXPECT_EQ(job.outcome().logoEntriesWritten, 128);

    // What the restarted controller holds: the backup (its own factory
    // registers 00, 02, 03 and 57 are never changed by a write).
    link.tables.RTable.fill(0);
    link.tables.LTable.fill(0);
    ASSERT_NO_FATAL_FAILURE(readController());
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(link.tables.RTable[i], saved[i]) << "register " << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(link.tables.LTable[i], savedLogo[i]) << "logo " << i;
}

struct RefusedCase
{
    const char *name;
    int index;
    int32_t mask; // XORed into the backup's register
};

class RefusedBackupTest : public BackupRestoreTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedBackupTest, IsRefusedWithNothingWritten)
{
    ASSERT_NO_FATAL_FAILURE(start());
    RegisterSet saved = factory;
    saved[GetParam().index] ^= GetParam().mask;
    // Register 0x40 gets a real difference as well, so the refusal comes from the mismatch under
    // test and not from an empty plan.
    saved[0x40] ^= 1;
    ASSERT_NO_FATAL_FAILURE(toPlan(backupOf(saved, logo)));
    EXPECT_TRUE(job.plan().refused());
    EXPECT_FALSE(job.confirm());
    // 100 steps, 2 s of simulated time, give any write time to show up in the record.
    for (int i = 0; i < 100; ++i)
        step();
    for (const ReceivedCommand &command : sim->record()) {
        EXPECT_FALSE(command.command.startsWith(":W") || command.command.startsWith(":S"))
            << command.command.constData();
        // A logo write is 13 characters: ":L", two hex index digits, eight hex value digits and
        // "#". Shorter logo reads are therefore allowed.
        EXPECT_FALSE(command.command.startsWith(":L") && command.command.size() == 13);
    }
    job.cancel();
    EXPECT_EQ(job.outcome().failure, RestoreOutcome::Failure::Refused);
    EXPECT_TRUE(job.outcome().registersWritten.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Restore, RefusedBackupTest,
    ::testing::Values(
        RefusedCase {"AnotherSerialNumber", 0x03, 0x00000001}, RefusedCase {"AnotherDeviceType", 0x00, 0x01000000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BackupRestoreTest, BackupOfAnotherUnitLeavesTheUnitsOwnRegistersAlone)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Another unit of the same kind: every register differs.
    RegisterSet other = factory;
    // 0x01000100 flips bits 24 and 8 of every register from 01 up, so far more than the identity
    // registers differ.
    for (int i = 1; i < 256; ++i)
        other[i] ^= 0x01000100;
    ASSERT_NO_FATAL_FAILURE(toPlan(backupOf(other, logo)));
    ASSERT_TRUE(job.plan().refused());

    // The plan changes at once, without further steps or another read.
    job.setOtherUnit(true);
    ASSERT_FALSE(job.plan().refused());
    ASSERT_TRUE(confirmAndRun()) << job.outcome().detail.toStdString();
    QSet<int> written;
    for (const QByteArray &command : commandsSinceConfirm()) {
        if (command.startsWith(":W"))
            written << indexOf(command);
    }
    // These 13 registers are 02, 03, 10 to 19 and 57 decimal (0x39). That leaves 255 - 13 = 242
    // writes.
    for (int own : {0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 57})
        EXPECT_FALSE(written.contains(own)) << "register " << own << " written";
    EXPECT_EQ(written.size(), 255 - 13);

    ASSERT_NO_FATAL_FAILURE(readController());
    for (int i = 1; i < 256; ++i) {
        const bool own = (i >= 0x10 && i <= 0x19) || i == 0x02 || i == 0x03 || i == 57;
        EXPECT_EQ(link.tables.RTable[i], own ? factory[i] : other[i]) << "register " << i;
    }
}

TEST_F(BackupRestoreTest, UnconfirmedWriteStopsTheRestoreWithoutStoring)
{
    SimOptions options;
    // The read is commands 1..257 (R 00..FF and U 05); the writes start at
    // 258 with register 01, so register 1E is command 287.
    options.silentFrom = 258 + 0x1E - 1;
    ASSERT_NO_FATAL_FAILURE(start(options));
    RegisterSet saved = factory;
    saved[0x40] ^= 1;
    ASSERT_NO_FATAL_FAILURE(toPlan(backupOf(saved, logo)));
    EXPECT_FALSE(confirmAndRun());
    const RestoreOutcome &outcome = job.outcome();
    EXPECT_EQ(outcome.failure, RestoreOutcome::Failure::WriteUnconfirmed);
    EXPECT_TRUE(outcome.detail.contains(QStringLiteral(":W1E"))) << outcome.detail.toStdString();
    // 0x1D, that is 29, registers 01 to 1D were confirmed before the silent write.
    EXPECT_EQ(outcome.registersWritten.size(), 0x1D);
    const QList<QByteArray> sent = commandsSinceConfirm();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_TRUE(sent.last().startsWith(":W1E")) << sent.last().constData();
    EXPECT_FALSE(sent.contains(":SP#"));
    EXPECT_FALSE(sent.contains(":SR#"));
}

TEST_F(BackupRestoreTest, RegisterTheControllerDoesNotStoreIsNamedAfterTheReadBack)
{
    SimOptions options;
    // With keepProductConfig set, the read-back of register 01 is expected to differ from the
    // backup even though the store happened.
    options.keepProductConfig = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    RegisterSet saved = factory;
    saved[0x01] ^= 0x00000200; // WIFI
    ASSERT_NO_FATAL_FAILURE(toPlan(backupOf(saved, logo)));
    EXPECT_FALSE(confirmAndRun());
    EXPECT_EQ(job.outcome().failure, RestoreOutcome::Failure::NotVerified);
    EXPECT_EQ(job.outcome().differingRegisters, QList<int> {0x01});
    EXPECT_TRUE(job.outcome().stored);
}

TEST_F(BackupRestoreTest, SilentRegisterDuringTheReadStopsBeforeAnyWrite)
{
    SimOptions options;
    // Command n reads register n - 1, so commands 100 and 200 are R 63 (99) and R C7 (199).
    options.dropEvery = 100; // R 63 and R C7 (commands 100 and 200)
    ASSERT_NO_FATAL_FAILURE(start(options));
    job.start(backupOf(factory, logo));
    ASSERT_TRUE(stepUntil([&] { return !job.isBusy(); }));
    EXPECT_EQ(job.outcome().failure, RestoreOutcome::Failure::ReadIncomplete);
    EXPECT_EQ(job.outcome().silentRegisters, (QList<int> {0x63, 0xC7}));
    EXPECT_TRUE(job.outcome().detail.contains(QStringLiteral("63, C7"))) << job.outcome().detail.toStdString();
    for (const ReceivedCommand &command : sim->record())
        EXPECT_FALSE(command.command.startsWith(":W"));
}
