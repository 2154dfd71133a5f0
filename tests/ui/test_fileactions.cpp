#include "app/session.h"
#include "device/bulkroutines.h"
#include "device/identity.h"
#include "files/configfile.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/dialogs.h"
#include "ui/fileactions.h"
#include "ui/savewindow.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Touchscreen Configuration Tool");

} // namespace

// The file actions of a window, on the simulated controller.
class FileActionsTest : public ::testing::Test
{
protected:
    void connectController(const SimOptions &options = {})
    {
        auto port = std::make_unique<SimulatedPort>(options);
        sim = port.get();
        session.link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(session.link.openPort().ok());
        session.link.startTimer();
    }

    bool idle()
    {
        return pumpUntil([&] { return !session.link.isRunning(); }, std::chrono::seconds(30));
    }

    bool saveFinished()
    {
        return pumpUntil([&] { return actions.saveWindow() == nullptr; }, std::chrono::seconds(60));
    }

    AppSession session {SessionSetup {}};
    ScriptedDialogs dialogs;
    QWidget window;
    FileActions actions {session, dialogs, &window};
    SimulatedPort *sim = nullptr;
    QTemporaryDir dir;
};

TEST_F(FileActionsTest, SaveReadsTheControllerAndWritesTheFile)
{
    connectController();
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    dialogs.saveAnswer = path;
    QStringList statuses;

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
    EXPECT_EQ(saved.count("\r\n"), 258);
    EXPECT_EQ(saved, writeConfigFile(session.link.tables, false));
}

TEST_F(FileActionsTest, SaveAllNonvolMarksEveryRegisterN)
{
    connectController();
    const QString path = dir.filePath(QStringLiteral("all.cfg"));
    dialogs.saveAnswer = path;
    actions.save(true);
    ASSERT_TRUE(saveFinished());
    const QList<QByteArray> lines = fileContents(path).split('\n');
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
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QLatin1String("The controller did not answer. Nothing was saved."));
    EXPECT_TRUE(dialogs.filters.isEmpty());
    EXPECT_FALSE(QFile::exists(dialogs.saveAnswer));
}

TEST_F(FileActionsTest, FailedWriteIsReported)
{
    connectController();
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
    void SetUp() override
    {
        connectController();
        ReadAllRam(session.link);
        ASSERT_TRUE(idle());
        saved = writeConfigFile(session.link.tables, false);
        sim->setRecording(true);
    }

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
    EXPECT_EQ(sent.size(), 221);
    EXPECT_EQ(sent.last(), QLatin1String(":SU#"));
}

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
    const qsizetype at = contents.indexOf(c.from);
    ASSERT_GE(at, 0);
    contents.replace(at, c.from.size(), c.to);
    const QString path = dir.filePath(QStringLiteral("bad.cfg"));
    writeFile(path, contents);
    dialogs.openAnswer = path;
    const auto before = session.link.tables.RTable;

    actions.open();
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
    identity::IdentityRead(session.link);
    ASSERT_TRUE(idle());
    // Registers 00 and 01 of the default simulated controller.
    const QByteArray contents = "#CFG_Format=1\r\nR 0 01000000\r\nR 1 2AD00010\r\nN 40 78563412\r\n";
    const QString path = dir.filePath(QStringLiteral("part.cfg"));
    writeFile(path, contents);
    dialogs.openAnswer = path;
    sim->setRecording(true);

    actions.open();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(dialogs.questions[0].defaultYes);
    EXPECT_TRUE(dialogs.questions[0].text.startsWith(
        QLatin1String("The file does not hold the configuration registers 34, 36-39, 41-56, 58-255, 219 registers")))
        << dialogs.questions[0].text.toStdString();
    EXPECT_TRUE(sim->record().empty());
    EXPECT_NE(session.link.tables.RTable[40], 0x12345678) << "nothing applied";

    // Yes writes the file as it stands.
    dialogs.questionAnswer = true;
    actions.open();
    ASSERT_TRUE(idle());
    ASSERT_EQ(sim->record().size(), 221u);
    EXPECT_EQ(sim->record().back().command, QByteArray(":SU#"));
}

TEST_F(OpenTest, CancelledDialogDoesNothing)
{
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
