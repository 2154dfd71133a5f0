/*
 * Drives the window's file actions (save, open, logo load and compare) against a SimulatedPort on
 * the session's link, with ScriptedDialogs giving each answer and recording every dialog shown.
 * FileActionsTest owns the session, the dialogs and the FileActions. connectController must run
 * before any read can reach the simulator. idle and saveFinished pump events until the link stops
 * or the save window has gone. OpenTest first reads the whole controller into a matching file and
 * only then starts recording, so received() lists just the commands a test causes. CompareTest
 * adds a helper that runs the compare window to its end.
 */
#include "app/session.h"
#include "device/bulkroutines.h"
#include "device/identity.h"
#include "files/configfile.h"
#include "link/codec.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/comparewindow.h"
#include "ui/dialogs.h"
#include "ui/fileactions.h"
#include "ui/registertableview.h"
#include "ui/savewindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The title that the warnings and questions below are expected to carry.
const QString kTitle = QStringLiteral("Touchscreen Configuration Tool");

} // namespace

// The file actions of a window, on the simulated controller.
class FileActionsTest : public ::testing::Test
{
protected:
    // Installs a fresh simulator as the link's port, opens it and starts the link's timer, whose
    // ticks carry every read and write. The ASSERT only leaves this helper, so callers go on even
    // if the port failed to open.
    void connectController(const SimOptions &options = {})
    {
        auto port = std::make_unique<SimulatedPort>(options);
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The link owns the simulator from here on.
        sim = port.get();
        session.link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(session.link.openPort().ok());
        session.link.startTimer();
    }

    bool idle()
    {
        // Returns false if the link is still running after 30 s, so a hang fails the test instead
        // of blocking it.
        return pumpUntil([&] { return !session.link.isRunning(); }, std::chrono::seconds(30));
    }

    bool saveFinished()
    {
        // FileActions clears its save window once the sequence ends, whichever way it ends. The 60
        // s bound covers a full read of the controller.
        return pumpUntil([&] { return actions.saveWindow() == nullptr; }, std::chrono::seconds(60));
    }

    // Members are built in declaration order, so session, dialogs and window exist before actions
    // takes references to them.
    AppSession session {SessionSetup {}};
    ScriptedDialogs dialogs;
    QWidget window;
    FileActions actions {session, dialogs, &window};
    // Stays null in tests that never call connectController.
    SimulatedPort *sim = nullptr;
    QTemporaryDir dir;
};

TEST_F(FileActionsTest, SaveReadsTheControllerAndWritesTheFile)
{
    connectController();
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    dialogs.saveAnswer = path;
    QStringList statuses;

    // The statuses are connected after save returns but still see the first one, so the read
    // starts only once events are pumped.
    actions.save(false);
    Form5 *form = actions.saveWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->windowTitle(), QLatin1String("Save Configuration"));
    QObject::connect(&form->sequence(), &SaveSequence::statusChanged, [&](const QString &s) { statuses << s; });
    ASSERT_TRUE(saveFinished());

    EXPECT_EQ(statuses, (QStringList {"Reading Data.", "Select Save file and location."}));
    EXPECT_EQ(dialogs.filters, QStringList {"Sensor Config files{*.cfg)|*.cfg"});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    const QByteArray saved = fileContents(path);
    EXPECT_TRUE(saved.startsWith("#CFG_Format=1\r\nR 0 "));
    // 258 line endings: the format header, 256 register lines and one closing line.
    EXPECT_EQ(saved.count("\r\n"), 258);
    // The file must be exactly the tables the read just filled.
    EXPECT_EQ(saved, writeConfigFile(session.link.tables, false));
}

TEST_F(FileActionsTest, SaveAllNonvolMarksEveryRegisterN)
{
    connectController();
    const QString path = dir.filePath(QStringLiteral("all.cfg"));
    dialogs.saveAnswer = path;
    // true marks every register as class N in the file.
    actions.save(true);
    ASSERT_TRUE(saveFinished());
    const QList<QByteArray> lines = fileContents(path).split('\n');
    // Splitting on '\n' gives 258 lines plus the empty piece after the last ending. Index 0 is the
    // header and 1 to 256 are the registers.
    ASSERT_EQ(lines.size(), 259);
    for (int i = 1; i <= 256; ++i)
        EXPECT_TRUE(lines[i].startsWith("N ")) << lines[i].constData();
}

TEST_F(FileActionsTest, UnansweredRegistersAskBeforeSaving)
{
    SimOptions options;
    options.dropEvery = 100; // commands 100 and 200: registers 99 and 199
    connectController(options);
    const QString path = dir.filePath(QStringLiteral("partial.cfg"));
    dialogs.saveAnswer = path;

    // No must stop the save before any file is asked for or written.
    dialogs.questionAnswer = false;
    actions.save(false);
    ASSERT_TRUE(saveFinished());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(dialogs.questions[0].defaultYes);
    EXPECT_EQ(dialogs.questions[0].title, kTitle);
    EXPECT_TRUE(
        dialogs.questions[0].text.startsWith(QLatin1String("These registers did not answer: 99, 199, 2 registers.")))
        << dialogs.questions[0].text.toStdString();
    EXPECT_TRUE(dialogs.filters.isEmpty()) << "no file asked for after No";
    EXPECT_FALSE(QFile::exists(path));

    // The second save starts only once the link has finished the first run.
    ASSERT_TRUE(idle());
    dialogs.questionAnswer = true;
    actions.save(false);
    ASSERT_TRUE(saveFinished());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(FileActionsTest, NoControllerSavesNothing)
{
    // A port that will not open: every read of the run fails at once.
    session.link.setPort(std::make_unique<SimulatedPort>(), QStringLiteral("ttyGONE"));
    dialogs.saveAnswer = dir.filePath(QStringLiteral("none.cfg"));
    actions.save(false);
    ASSERT_TRUE(saveFinished());
    // Exactly one message, and no file dialog, since nothing was read.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QLatin1String("The controller did not answer. Nothing was saved."));
    EXPECT_TRUE(dialogs.filters.isEmpty());
    EXPECT_FALSE(QFile::exists(dialogs.saveAnswer));
}

TEST_F(FileActionsTest, FailedWriteIsReported)
{
    connectController();
    // The read succeeds, so the failure comes only when the file is written into folders that do
    // not exist.
    dialogs.saveAnswer = dir.filePath(QStringLiteral("missing/folder/unit.cfg"));
    actions.save(false);
    ASSERT_TRUE(saveFinished());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QLatin1String("The file could not be written:")));
}

class OpenTest : public FileActionsTest
{
protected:
    // Reads all of the controller's RAM and keeps it as a file that matches the controller.
    // Recording starts only afterwards, so this read is not in received().
    void SetUp() override
    {
        connectController();
        ReadAllRam(session.link);
        ASSERT_TRUE(idle());
        saved = writeConfigFile(session.link.tables, false);
        sim->setRecording(true);
    }

    // The text of each command the simulator got since recording began, in order.
    QStringList received() const
    {
        QStringList out;
        for (const ReceivedCommand &c : sim->record())
            out << QString::fromLatin1(c.command);
        return out;
    }

    QByteArray saved;
};

TEST_F(OpenTest, MatchingFileIsWrittenIntoTheController)
{
    bool commsShown = false;
    QObject::connect(&session.nav, &Navigation::commsFilled, [&] { commsShown = true; });
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    writeFile(path, saved);
    dialogs.openAnswer = path;
    actions.open();
    // The link going idle is not enough: the final message may come later, hence the second pump.
    ASSERT_TRUE(idle());
    EXPECT_EQ(dialogs.filters, QStringList {"Config files{*.cfg)|*.cfg"});
    // The load ends by saying what the controller confirmed.
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.messages.empty(); }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages[0].text,
        QLatin1String("220 registers written and confirmed by the controller; it has applied them."));
    EXPECT_TRUE(commsShown);
    const QStringList sent = received();
    // 221 commands: the 220 register writes, then ":SU#" last.
    EXPECT_EQ(sent.size(), 221);
    EXPECT_EQ(sent.last(), QLatin1String(":SU#"));
}

// One refused file: the first occurrence of from in the saved file becomes to, and message and
// detail are the start of the warning expected.
struct RefusedOpen
{
    const char *name;
    QByteArray from;
    QByteArray to;
    const char *message;
    const char *detail;
};

class RefusedOpenTest : public OpenTest, public ::testing::WithParamInterface<RefusedOpen>
{
};

TEST_P(RefusedOpenTest, ShowsTheMessageAndSendsNothing)
{
    const RefusedOpen &c = GetParam();
    QByteArray contents = saved;
    // The replacement text must exist in the saved file, or the case would test nothing.
    const qsizetype at = contents.indexOf(c.from);
    ASSERT_GE(at, 0);
    contents.replace(at, c.from.size(), c.to);
    const QString path = dir.filePath(QStringLiteral("bad.cfg"));
    writeFile(path, contents);
    dialogs.openAnswer = path;
    // A copy of the table, to prove the refused open left it unchanged.
    const auto before = session.link.tables.RTable;

    actions.open();
    // No events are pumped: the refusal is shown before open returns.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs.messages[0].title, kTitle);
    // The message keeps its text and says what is wrong and where.
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QLatin1String(c.message) + QLatin1String("\n\n") + QLatin1String(c.detail)))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(session.link.tables.RTable, before);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedOpenTest,
    ::testing::Values(RefusedOpen {"other_controller", "\r\nR 1 2A", "\r\nR 1 2B",
                          "File does not match device configuration. Ensure correct file was selected.",
                          "Line 3: register 1 is 2BD00010 in the file but 2AD00010 in the controller."},
        RefusedOpen {"lower_case_value", "\r\nN 40 ", "\r\nN 40 a",
            "Error in upload procedure. Please ensure correct configuration file is selected.",
            "Line 42: the value \"a"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FileActionsTest, FileMissingRegistersNeverReadAsksBeforeWriting)
{
    // Only the identity has been read; the file carries register 40 and the
    // identity, nothing else. Writing the other 219 registers of the type-0
    // controller would put zeros into them.
    connectController();
    // Reads only the identity, so the other registers hold nothing read from the controller.
    identity::IdentityRead(session.link);
    ASSERT_TRUE(idle());
    // Registers 00 and 01 of the default simulated controller.
    const QByteArray contents = "#CFG_Format=1\r\nR 0 01000000\r\nR 1 2AD00010\r\nN 40 78563412\r\n";
    const QString path = dir.filePath(QStringLiteral("part.cfg"));
    writeFile(path, contents);
    dialogs.openAnswer = path;
    sim->setRecording(true);

    actions.open();
    // The question comes before anything is sent: the record stays empty and the table keeps its
    // value.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(dialogs.questions[0].defaultYes);
    EXPECT_TRUE(dialogs.questions[0].text.startsWith(
        QLatin1String("The file does not hold the configuration registers 34, 36-39, 41-56, 58-255, 219 registers")))
        << dialogs.questions[0].text.toStdString();
    EXPECT_TRUE(sim->record().empty());
    // With the default No, register 40's value from the file never reaches the table.
    EXPECT_NE(session.link.tables.RTable[40], 0x12345678) << "nothing applied";

    // Yes writes the file as it stands.
    dialogs.questionAnswer = true;
    actions.open();
    ASSERT_TRUE(idle());
    // All 220 writes go out even though the file lacks 219 of them, followed by ":SU#".
    ASSERT_EQ(sim->record().size(), 221u);
    EXPECT_EQ(sim->record().back().command, QByteArray(":SU#"));
}

TEST_F(OpenTest, CancelledDialogDoesNothing)
{
    // An empty answer stands for a cancelled dialog: both open and loadLogo must then show nothing
    // and send nothing.
    dialogs.openAnswer.clear();
    actions.open();
    actions.loadLogo();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(OpenTest, RefusedLogoFileIsExplainedAndNotSent)
{
    const QString path = dir.filePath(QStringLiteral("logo.lgo"));
    writeFile(path, ":L0001020304#\r\n:SD#\r\n");
    dialogs.openAnswer = path;
    actions.loadLogo();
    EXPECT_EQ(dialogs.filters, QStringList {"Logo definition files{*.lgo)|*.lgo"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QLatin1String("Line 2"))) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(received().isEmpty());
}

// --- what a load will change, and files without a controller ------------------

namespace {

// The file with the value of one register line replaced ("N 40 " ...).
QByteArray withValue(QByteArray contents, const QByteArray &lineStart, const QByteArray &value)
{
    // Searching for the line ending in front of the prefix matches only a whole line start. A
    // prefix such as "N 40 " therefore cannot match in the middle of another line.
    const qsizetype at = contents.indexOf("\r\n" + lineStart);
    // Overwrites value.size() bytes just after the prefix (the 2 skips "\r\n"). A prefix that is
    // not found leaves the file unchanged.
    if (at >= 0)
        contents.replace(at + 2 + lineStart.size(), value.size(), value);
    return contents;
}

} // namespace

TEST_F(OpenTest, PreviewListsExactlyTheRegistersTheLoadChangesAndNoSendsNothing)
{
    // Two configuration registers change; the field bus (class R) is never
    // written by a load, so it is not in the preview either.
    QByteArray contents = withValue(saved, "N 40 ", "01000000");
    contents = withValue(contents, "N 200 ", "02000000");
    // The field bus value also differs from the controller, but it must not appear among the
    // changes.
    contents = withValue(contents, "R 33 ", "07010100");
    const QString path = dir.filePath(QStringLiteral("changed.cfg"));
    writeFile(path, contents);
    dialogs.openAnswer = path;
    const auto before = session.link.tables.RTable;
    ASSERT_NE(before[40], 1);
    ASSERT_NE(before[200], 2);

    // The preview is answered No first, and nothing may then be written or changed.
    dialogs.tableAnswer = false;
    actions.open();
    ASSERT_EQ(dialogs.tables.size(), 1u);
    const ScriptedDialogs::Table &preview = dialogs.tables[0];
    // 220 registers written, of which 2 change, so 218 keep their value.
    EXPECT_EQ(preview.question, QStringLiteral("Write 220 registers to the controller?"));
    EXPECT_EQ(preview.text,
        QStringLiteral("Loading changed.cfg changes these registers of the controller; 218 of the registers it writes "
                       "keep the value they have."));
    EXPECT_EQ(preview.content.headers, (QStringList {"Register", "Name", "Controller", "File", "Decoded"}));
    const QString was40 = codec::HexLong(before[40]);
    EXPECT_EQ(preview.content.rows,
        (QList<QStringList> {{"40", "not interpreted", was40, "01000000", was40 + " -> 01000000"},
            {"200", "not interpreted", codec::HexLong(before[200]), "02000000",
                codec::HexLong(before[200]) + " -> 02000000"}}));
    EXPECT_TRUE(received().isEmpty()) << "No writes nothing";
    EXPECT_EQ(session.link.tables.RTable, before);
    EXPECT_TRUE(dialogs.messages.empty());

    dialogs.tableAnswer = true;
    actions.open();
    ASSERT_TRUE(idle());
    ASSERT_EQ(dialogs.tables.size(), 2u);
    // The registers the controller received with another value than it held
    // are the preview's rows, and the writes are as many as it asked for.
    QStringList changedOnTheLine;
    int writes = 0;
    // A write looks like ":W" followed by two hex digits for the register and eight for the value.
    // For example ":W28…" is register 40.
    for (const QString &command : received()) {
        if (!command.startsWith(QLatin1String(":W")))
            continue;
        ++writes;
        const int index = command.mid(2, 2).toInt(nullptr, 16);
        // Only writes whose value differs from the snapshot taken before count as changed.
        if (command.mid(4, 8) != codec::HexLong(before[index]))
            changedOnTheLine << QString::number(index);
    }
    EXPECT_EQ(writes, 220);
    QStringList listed;
    for (const QStringList &row : dialogs.tables[1].content.rows)
        listed << row[0];
    // Same registers, in the same order as the preview rows.
    EXPECT_EQ(changedOnTheLine, listed);
    EXPECT_EQ(listed, (QStringList {"40", "200"}));
}

TEST_F(FileActionsTest, OpenWithoutAnAnsweringControllerShowsTheFileDecodedAndWritesNothing)
{
    // The link is connected but no identity has been read. The file is then shown decoded, with a
    // warning and no question to answer.
    connectController();
    sim->setRecording(true);
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    writeFile(path, "#CFG_Format=1\r\nR 0 01000000\r\nR 1 2AD00010\r\nR 33 05010100\r\nN 40 78563412\r\n");
    dialogs.openAnswer = path;

    actions.open();
    ASSERT_EQ(dialogs.tables.size(), 1u);
    const ScriptedDialogs::Table &shown = dialogs.tables[0];
    EXPECT_TRUE(shown.question.isEmpty()) << "read-only: nothing to answer";
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_TRUE(shown.text.contains(QLatin1String("has not been identified: it has not answered")))
        << shown.text.toStdString();
    EXPECT_EQ(shown.content.rows,
        (QList<QStringList> {{"0", "Device type", "01000000", "type 0"},
            {"1", "Product configuration", "2AD00010", "1: QAV50/QAD/QAB600; MODBUS, CO2, Humdity, CE, AO1, AO2"},
            {"33", "Field bus", "05010100", "address 5, 19200, Odd, 1 Stop Bit"},
            {"40", "not interpreted", "78563412", "78563412"}}));
    // Showing the file sends nothing, not even a read.
    EXPECT_TRUE(sim->record().empty());
}

// --- File > Compare... ------------------------------------------------------------

class CompareTest : public OpenTest
{
protected:
    // The EXPECT does not stop the test, so each caller also asserts the window is not null.
    CompareWindow *openWindow()
    {
        actions.compare();
        CompareWindow *window = actions.compareWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Runs a comparison to its end (a read of the controller takes ticks).
    void run(CompareWindow *window)
    {
        bool done = false;
        // The scope object is the connection's context, so the connection ends when this call
        // returns. A later compared signal then cannot reach the lambda's local done.
        QObject scope; // ends the connection with this call
        QObject::connect(window, &CompareWindow::compared, &scope, [&] { done = true; });
        window->compare();
        ASSERT_TRUE(pumpUntil([&] { return done; }, std::chrono::seconds(30)));
    }
};

TEST_F(CompareTest, TwoFilesShowTheDifferencesFirstThenEveryRegisterSortedAndExported)
{
    const QString first = dir.filePath(QStringLiteral("a.cfg"));
    const QString second = dir.filePath(QStringLiteral("b.cfg"));
    writeFile(first, saved);
    // The second file differs in the field bus and in register 200.
    writeFile(second, withValue(withValue(saved, "R 33 ", "07010200"), "N 200 ", "02000000"));
    CompareWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    window->setFirstFile(first);
    window->setSecondFile(second);
    run(window);

    // Differences-only is on by default, so just the two differing rows are shown.
    EXPECT_TRUE(window->differencesOnly()->isChecked());
    EXPECT_EQ(window->table()->headers(), (QStringList {"Register", "Name", "a.cfg", "b.cfg", "Decoded"}));
    const QList<QStringList> rows = window->table()->shownRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
        (QStringList {"33", "Field bus", "0A010200", "07010200",
            "address 10, 19200, Even, 1 Stop Bit -> address 7, 19200, Even, 1 Stop Bit"}));
    EXPECT_EQ(rows[1][0], QStringLiteral("200"));
    EXPECT_EQ(window->note(), QStringLiteral("2 registers or fields differ."));

    window->differencesOnly()->setChecked(false);
    ASSERT_EQ(window->table()->shownRows().size(), 256 - 7 - 2);
    // Sorted by register number, not as text: 100 after 99.
    window->table()->view()->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(window->table()->shownRows()[0][0], QStringLiteral("255"));
    // A descending numeric sort puts 255 at row 0, 100 at row 155 (255 − 100) and 99 right after
    // it. A text sort would have put "99" above "255".
    EXPECT_EQ(window->table()->shownRows()[155][0], QStringLiteral("100"));
    EXPECT_EQ(window->table()->shownRows()[156][0], QStringLiteral("99"));

    window->differencesOnly()->setChecked(true);
    window->table()->view()->sortByColumn(0, Qt::AscendingOrder);
    // The copy holds the header and only the rows shown, tab-separated and sorted as the view is.
    EXPECT_EQ(window->table()->copyText(),
        QStringLiteral("Register\tName\ta.cfg\tb.cfg\tDecoded\n"
                       "33\tField bus\t0A010200\t07010200\taddress 10, 19200, Even, 1 Stop Bit -> address 7, 19200, "
                       "Even, 1 Stop Bit\n200\tnot interpreted\t")
            + rows[1][2] + QStringLiteral("\t02000000\t") + rows[1][4] + QStringLiteral("\n"));

    const QString csv = dir.filePath(QStringLiteral("diff.csv"));
    dialogs.saveAnswer = csv;
    // The CSV uses "\r\n" line endings and quotes the decoded field because it contains commas.
    window->exportCsv();
    EXPECT_EQ(fileContents(csv),
        QByteArray("Register,Name,a.cfg,b.cfg,Decoded\r\n"
                   "33,Field bus,0A010200,07010200,\"address 10, 19200, Even, 1 Stop Bit -> address 7, 19200, Even, 1 "
                   "Stop Bit\"\r\n200,not interpreted,")
            + rows[1][2].toLatin1() + ",02000000," + rows[1][4].toLatin1() + "\r\n");
}

TEST_F(CompareTest, FileWithTheControllerReadsItAndNamesWhatDiffers)
{
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    writeFile(path, saved);
    CompareWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    window->setFirstFile(path);
    window->setSecondIsController(true);
    run(window);
    EXPECT_EQ(window->note(), QStringLiteral("The two are equal."));
    EXPECT_TRUE(window->table()->shownRows().isEmpty());
    // Comparing with the controller reads all 256 registers.
    EXPECT_EQ(received().filter(QStringLiteral(":R")).size(), 256) << "the whole set is read";

    // The file's field bus is changed, while the controller still holds the value it was saved
    // with.
    writeFile(path, withValue(saved, "R 33 ", "05010100"));
    run(window);
    const QList<QStringList> rows = window->table()->shownRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0],
        (QStringList {"33", "Field bus", "05010100", "0A010200",
            "address 5, 19200, Odd, 1 Stop Bit -> address 10, 19200, Even, 1 Stop Bit"}));
    EXPECT_TRUE(received().filter(QStringLiteral(":W")).isEmpty()) << "comparing writes nothing";
}
