/*
 * Drives the restore window end to end against a simulated controller. The fixture opens a
 * simulated port on a DeviceLink and reads every register and logo entry into backup files in a
 * temporary folder. It then opens the window on that backup through scripted dialogs and waits for
 * the job to reach its confirmation step. Tests then check the planned changes, the Restore button
 * and the status line, pumping the real event loop so command runs and the restore take real time.
 */
#include "files/backupfiles.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/scripteddialogs.h"
#include "ui/restorewindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The window against the simulated controller, in real time.
class RestoreWindowTest : public ::testing::Test
{
protected:
    // A failed assertion here ends the test before anything is queued; the link's timer is started
    // only once the port has opened.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto port = std::make_unique<SimulatedPort>();
        link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
        link.startTimer();
    }

    void run(const QStringList &commands)
    {
        // Blocks until the link has worked through the whole queue, so the caller's next step sees
        // what these commands left in link.tables.
        link.loadQueue(commands, int(commands.size()));
        ASSERT_TRUE(pumpUntil([&] { return !link.isRunning(); }));
    }

    // The controller's registers and logo as backup files.
    BackupFiles backup(const std::function<void(RegisterTables &)> &edit = {})
    {
        QStringList reads;
        // Reads all 256 registers, then the 128 logo entries, in two separate runs; afterwards the
        // tables mirror the whole controller.
        for (int i = 0; i < 256; ++i)
            reads << commands::MakeReadR(i);
        run(reads);
        reads.clear();
        for (int i = 0; i < 128; ++i)
            reads << commands::MakeReadL(i);
        run(reads);
        RegisterTables tables = link.tables;
        // The edit changes only the copy written to disk, so a test can fake another unit's backup
        // while the controller stays as it was.
        if (edit)
            edit(tables);
        return writeBackupFiles(tables, true, QDateTime::currentDateTime(), dir.path());
    }

    template <typename T>
    T *child(const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        // A missing widget is recorded as a failure with its name, yet null is still returned to
        // the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Opens the window on the backup and waits for its plan.
    void openOn(const QString &configPath)
    {
        window = std::make_unique<RestoreWindow>(link, dialogs, QStringLiteral("Tool"));
        window->show();
        // The scripted open dialog answers with this path, so it has to be set before chooseBackup
        // asks for a file.
        dialogs.openAnswer = configPath;
        ASSERT_TRUE(window->chooseBackup());
        ASSERT_TRUE(pumpUntil([&] { return window->job().step() == BackupRestore::kAwaitConfirmation; }, 20s));
    }

    QStringList column(int col)
    {
        auto *table = child<QTableWidget>("Changes");
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << table->item(row, col)->text();
        return cells;
    }

    QTemporaryDir dir;
    DeviceLink link;
    ScriptedDialogs dialogs;
    // Declared last so it is destroyed first, before the link and dialogs it was constructed with.
    std::unique_ptr<RestoreWindow> window;
};

TEST_F(RestoreWindowTest, ShowsTheChangesThenRestoresAndVerifies)
{
    const BackupFiles files = backup();
    ASSERT_TRUE(files.ok()) << files.error.toStdString();
    // Changes the controller after the backup was taken, so the restore has two registers and one
    // logo entry to put back.
    run({QStringLiteral(":W1000000000#"), QStringLiteral(":W2800000001#"), QStringLiteral(":L0512345678#")});

    ASSERT_NO_FATAL_FAILURE(openOn(files.configPath));
    EXPECT_EQ(dialogs.filters.first(), QStringLiteral("Config files{*.cfg)|*.cfg"));
    EXPECT_EQ(child<QLineEdit>("LogoPath")->text(), files.logoPath) << "the logo beside the backup";
    EXPECT_EQ(column(0), (QStringList {QStringLiteral("10"), QStringLiteral("28")}));
    EXPECT_EQ(column(1), (QStringList {QStringLiteral("AO1_interceptY"), QStringLiteral("not interpreted")}));
    EXPECT_EQ(column(2), (QStringList {QStringLiteral("00000000"), QStringLiteral("00000001")}));
    auto *restore = child<QPushButton>("CommandRestore");
    ASSERT_TRUE(restore->isEnabled());

    // Answering No must leave the job waiting for confirmation, and the question must not default
    // to Yes.
    dialogs.questionAnswer = false;
    restore->click();
    EXPECT_EQ(window->job().step(), BackupRestore::kAwaitConfirmation) << "No leaves everything as it is";
    ASSERT_FALSE(dialogs.questions.empty());
    EXPECT_FALSE(dialogs.questions.back().defaultYes);

    dialogs.questionAnswer = true;
    restore->click();
    // The button is disabled while the restore runs.
    EXPECT_FALSE(restore->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return !window->job().isBusy(); }, 30s));
    EXPECT_TRUE(window->job().outcome().ok()) << window->job().outcome().detail.toStdString();
    EXPECT_TRUE(child<QLabel>("Status")->text().startsWith(QStringLiteral("Restore complete")));
    EXPECT_EQ(window->job().outcome().logoEntriesWritten, 128);

    // Re-reading register 0x28 and logo entry 5 checks that the controller itself, not only the
    // link's cached tables, holds the restored values.
    const int32_t restored = link.tables.RTable[0x28];
    run({QStringLiteral(":R28#"), QStringLiteral(":L05#")});
    EXPECT_NE(link.tables.RTable[0x28], 0x01000000);
    EXPECT_EQ(link.tables.RTable[0x28], restored);
    EXPECT_NE(link.tables.LTable[5], 0x78563412);
}

TEST_F(RestoreWindowTest, BackupOfAnotherUnitNeedsTheBoxAndLeavesTheUnitsOwnRegisters)
{
    const BackupFiles files = backup([](RegisterTables &t) {
        t.RTable[0x03] ^= 0x00000001; // another serial number
        t.RTable[0x12] ^= 0x00010000; // its own output calibration
        t.RTable[0x30] ^= 0x00000100;
    });
    ASSERT_TRUE(files.ok());
    ASSERT_NO_FATAL_FAILURE(openOn(files.configPath));
    auto *restore = child<QPushButton>("CommandRestore");
    // A changed serial number marks the backup as another unit's, so Restore stays disabled until
    // the OtherUnit box is ticked.
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_TRUE(child<QLabel>("Status")->text().contains(QStringLiteral("serial number (register 03)")));

    child<QCheckBox>("OtherUnit")->setChecked(true);
    EXPECT_TRUE(restore->isEnabled());
    EXPECT_EQ(column(0), QStringList {QStringLiteral("30")}) << "03 and 12 are the unit's own";
    EXPECT_TRUE(child<QLabel>("Status")->text().contains(QStringLiteral("02-03, 10-19, 39")));
}
