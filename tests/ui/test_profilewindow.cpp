/*
 * Drives the profile-change window (Form3) and the main-window menu entry that opens it, through a
 * real AppSession whose link talks to an in-process SimulatedPort. ScriptedDialogs answers the
 * file, question and confirmation prompts and records each one. The fixture writes a two-profile
 * .pro file into a temporary folder and primes the open-file answer with it. Each test then clicks
 * Command2 and pumps the event loop until the window reaches a wanted state. ProfileMenuTest adds
 * a Form1 window so the wizard opens from its menu after a warning. ProfileLineTest records every
 * transmitted line so the order of what goes out can be checked.
 */
#include "app/session.h"
#include "files/backupfiles.h"
#include "sim/simulatedport.h"
#include "support/eventpump.h"
#include "support/qtprint.h"
#include "support/scripteddialogs.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/pathfield.h"
#include "ui/profilewindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Expected title of the confirmation box that reports a missing profile key.
const QString kTitle = QStringLiteral("Touchscreen Configuration Tool");

} // namespace

// Form3 on the in-process simulated controller, with its own 200 ms timer
// and the link's cycle running; backups go to the test-mode data folder.
class ProfileWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test mode moves QStandardPaths to test locations, so the backups that go to the data
        // folder stay out of the user's real one.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        profilePath = dir.filePath(QStringLiteral("variants.pro"));
        QFile file(profilePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Profile 0 carries name, cfg and further keys but no coeff_C, which is why the full
        // change expects exactly one critical confirmation. Profile 1 has only a name and cfg,
        // giving the list its second entry.
        file.write("[profile_0]\r\nname=Nordwind 700\r\ncfg=28D00010\r\nmodelname=QAD70\r\nvendorname=NORDWIND\r\n"
                   "oem=02000000\r\nfilters1=04040404\r\nfilters2=02020200\r\ncoeff_A=1\r\ncoeff_B=1\r\n"
                   "[profile_1]\r\nname=Second\r\ncfg=28D00010\r\n");
        file.close();

        SessionSetup setup;
        // Settings and vendor files sit in the temporary folder, so each test starts from none and
        // leaves nothing behind.
        setup.settingsPath = dir.filePath(QStringLiteral("kalvenor-config.ini"));
        setup.vendorPath = dir.filePath(QStringLiteral("kalvenor-vendor.ini"));
        setup.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        // Any port name yields a fresh simulator, and the empty port list keeps real hardware out
        // of the session.
        setup.makePort
            = [](const QString &) -> std::unique_ptr<SerialPort> { return std::make_unique<SimulatedPort>(); };
        setup.listPorts = [] { return QList<PortEntry> {}; };
        session = std::make_unique<AppSession>(std::move(setup));
        auto port = std::make_unique<SimulatedPort>();
        // The port is attached and opened directly rather than chosen from the list. A failed open
        // aborts SetUp, and with it the test.
        session->link.setPort(std::move(port), QString::fromLatin1(kSimulatorPortName));
        ASSERT_TRUE(session->link.openPort().ok());
        session->link.startTimer();
        // The scripted open-file dialog answers with this path until a test clears it; an empty
        // answer acts as a cancel.
        dialogs.openAnswer = profilePath;
    }

    void TearDown() override
    {
        // The form holds a reference to the session, so it must go first. Backups lie outside the
        // temporary folder and are deleted by hand.
        form.reset();
        for (const QString &path : backups)
            QFile::remove(path);
        session.reset();
    }

    Form3 &openForm()
    {
        // Replaces any earlier form; Form3 reads the session and asks its questions through the
        // same scripted dialogs.
        form = std::make_unique<Form3>(*session, dialogs);
        form->show();
        return *form;
    }

    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        // EXPECT rather than ASSERT records a missing child by name in the failure message and
        // lets the test go on.
        T *found = form->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString label1() const { return child<QLabel>(QStringLiteral("Label1"))->text(); }
    QPushButton *command2() const { return child<QPushButton>(QStringLiteral("Command2")); }
    QComboBox *combo() const { return child<QComboBox>(QStringLiteral("Combo1")); }

    QTemporaryDir dir;
    QString profilePath;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<Form3> form;
    QStringList backups;
};

// A fresh window shows only the Start instruction; the profile list and file label stay hidden
// until a file is chosen.
TEST_F(ProfileWindowTest, OpensWithCaptionStartAndItsInstruction)
{
    openForm();
    EXPECT_EQ(form->windowTitle(), QLatin1String("Profile change"));
    EXPECT_EQ(command2()->text(), QLatin1String("Start"));
    EXPECT_TRUE(command2()->isEnabled());
    EXPECT_EQ(label1(), QLatin1String("Press \"OK\" to start"));
    EXPECT_FALSE(combo()->isVisible());
    EXPECT_FALSE(child<QLabel>(QStringLiteral("Label2"))->isVisible());
}

TEST_F(ProfileWindowTest, WholeChangeFromStartToExit)
{
    QStringList logged;
    // Every log line is kept so the backup message can be looked for after the change.
    QObject::connect(&session->link.log, &MessageLog::lineAdded, [&](const QString &line) { logged << line; });
    openForm();
    // Start turns the button into a disabled Continue while the file is asked for and read.
    command2()->click();
    EXPECT_EQ(command2()->text(), QLatin1String("Continue"));
    EXPECT_FALSE(command2()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return combo()->isVisible(); }, std::chrono::seconds(30)));
    // Exactly one open-file request was made, with this filter text.
    EXPECT_EQ(dialogs.filters, QStringList {QStringLiteral("Device Profile{*.pro)|*.pro")});
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label2"))->text(), QLatin1String("variants.pro"));
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("Command1"))->isVisible());
    ASSERT_EQ(combo()->count(), 2);
    EXPECT_EQ(combo()->itemText(0), QLatin1String("Nordwind 700"));
    // No profile is preselected, so the placeholder shows and Continue stays disabled until one is
    // picked.
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(combo()->placeholderText(), QLatin1String("Please select..."));
    EXPECT_FALSE(command2()->isEnabled()) << "Continue waits for a profile";

    combo()->setCurrentIndex(0);
    EXPECT_TRUE(command2()->isEnabled());
    command2()->click();
    ASSERT_TRUE(pumpUntil([&] { return command2()->text() == QLatin1String("Exit"); }, std::chrono::seconds(30)))
        << label1().toStdString();
    EXPECT_TRUE(label1().startsWith(QLatin1String("Update Complete")));
    EXPECT_FALSE(combo()->isEnabled());
    // Register 01 as read back from the simulator after the write must match the chosen profile.
    EXPECT_EQ(session->link.tables.RTable[1], 0x1000D028);
    EXPECT_EQ(session->link.progress.barFraction(), 1.0);

    // The trim C key is missing: the stop icon, OK writes zero.
    ASSERT_EQ(dialogs.confirmations.size(), 1u);
    EXPECT_EQ(dialogs.confirmations[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.confirmations[0].title, kTitle);
    EXPECT_TRUE(dialogs.confirmations[0].text.startsWith(QLatin1String("Trim C [coeff_C] missing from profile.")));

    // The backup is in the data folder, named after the serial number, and
    // the log and the window say where.
    backups = form->wizard().backupPaths();
    // The change leaves two backup files, and both must exist on disk.
    ASSERT_EQ(backups.size(), 2);
    EXPECT_TRUE(backups[0].startsWith(defaultBackupFolder() + QLatin1Char('/'))) << backups[0].toStdString();
    // The simulated controller reports serial K-1234, which leads the file name.
    EXPECT_TRUE(QFileInfo(backups[0]).fileName().startsWith(QLatin1String("K-1234_")));
    EXPECT_TRUE(QFileInfo::exists(backups[0]));
    EXPECT_TRUE(QFileInfo::exists(backups[1]));
    EXPECT_TRUE(logged.contains(
        QStringLiteral("Backed up before the profile change: %1").arg(QDir::toNativeSeparators(backups[0]))));
    // The whole path, however narrow the window: elided in view, whole in
    // the tooltip and when clicked into.
    auto *path = child<PathField>(QStringLiteral("TextBackupPath"));
    EXPECT_TRUE(path->isVisible());
    EXPECT_EQ(path->path(), QDir::toNativeSeparators(backups[0]));
    EXPECT_EQ(path->toolTip(), QDir::toNativeSeparators(backups[0]));
    // At 120 pixels the path cannot fit, so the field must elide it with the ellipsis character
    // U+2026 while keeping the file name's last four characters.
    path->resize(120, path->height());
    EXPECT_TRUE(path->text().contains(QChar(0x2026))) << "elided: " << path->text().toStdString();
    EXPECT_TRUE(path->text().endsWith(QFileInfo(backups[0]).fileName().right(4))) << "the file's end stays in view";
    // A focus-in with MouseFocusReason acts like a click into the field, which should select the
    // whole path.
    QFocusEvent clickedInto(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(path, &clickedInto);
    EXPECT_EQ(path->selectedText(), QDir::toNativeSeparators(backups[0])) << "selected whole, to copy";

    // After Update Complete the button reads Exit and hides the window.
    command2()->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ProfileWindowTest, CancelledFileDialogReturnsToStart)
{
    // With no path to give, the file dialog acts as cancelled, and the wizard returns to an
    // enabled Start after one request.
    dialogs.openAnswer.clear();
    openForm();
    command2()->click();
    ASSERT_TRUE(pumpUntil([&] { return command2()->text() == QLatin1String("Start"); }, std::chrono::seconds(30)));
    EXPECT_TRUE(command2()->isEnabled());
    EXPECT_EQ(dialogs.filters.size(), 1);
}

class ProfileMenuTest : public ProfileWindowTest
{
protected:
    void openMain() { window = std::make_unique<Form1>(*session, dialogs); }
    void TearDown() override
    {
        // The wizard opened from the menu is a child of this window, so dropping the window first
        // removes it before the session goes.
        window.reset();
        ProfileWindowTest::TearDown();
    }
    std::unique_ptr<Form1> window;
};

TEST_F(ProfileMenuTest, WarningFirstAndNoKeepsTheWizardClosed)
{
    openMain();
    // Answer No to the warning question shown before the wizard.
    dialogs.questionAnswer = false;
    window->menu().profileChange->trigger();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text,
        QLatin1String("WARNING: Failure to follow the instructions precisely may permanently lock your device and "
                      "require a factory re-program. \r\rDo you want to continue?"));
    EXPECT_EQ(dialogs.questions[0].icon, QMessageBox::Warning);
    // No is the default button, so pressing Enter does not start a change.
    EXPECT_FALSE(dialogs.questions[0].defaultYes);
    // No Form3 child exists, so No never built the wizard.
    EXPECT_EQ(window->findChild<Form3 *>(), nullptr);
}

TEST_F(ProfileMenuTest, YesOpensTheWizard)
{
    openMain();
    dialogs.questionAnswer = true;
    window->menu().profileChange->trigger();
    Form3 *opened = window->findChild<Form3 *>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // Opened from the menu, the wizard is modal over the main window.
    EXPECT_TRUE(opened->isModal());
    opened->close();
}

// The window's texts of the line as it goes: "[Tx] :W0D..." and so on.
class ProfileLineTest : public ProfileMenuTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp also stops this one, so the connection below is never
        // made on a broken session.
        ASSERT_NO_FATAL_FAILURE(ProfileMenuTest::SetUp());
        QObject::connect(&session->link.log, &MessageLog::lineAdded, [this](const QString &line) {
            // Only transmitted lines are kept, with the five-character prefix cut: "[Tx] :SR#" is
            // stored as ":SR#".
            if (line.startsWith(QLatin1String("[Tx] ")))
                sentLines << line.mid(5);
            // Runs for every log line, after the line has been added to sentLines.
            if (onSent)
                onSent(line);
        });
    }

    Form3 *openWizard()
    {
        dialogs.questionAnswer = true;
        window->menu().profileChange->trigger();
        // Null if the wizard did not open, which callers check with ASSERT_NE.
        return window->findChild<Form3 *>();
    }

    // Start, the profile list, profile 0, Continue.
    void startChange(Form3 *wizard)
    {
        auto *button = wizard->findChild<QPushButton *>(QStringLiteral("Command2"));
        auto *list = wizard->findChild<QComboBox *>(QStringLiteral("Combo1"));
        button->click();
        // The list appears only after the file dialog has answered and the profiles have been
        // read.
        ASSERT_TRUE(pumpUntil([&] { return list->isVisible(); }, std::chrono::seconds(30)));
        list->setCurrentIndex(0);
        button->click();
    }

    QStringList sentLines;
    std::function<void(const QString &)> onSent;
};

TEST_F(ProfileLineTest, BothPollsTickedTheChangeStillReachesUpdateComplete)
{
    openMain();
    // Both diagnostics polls are switched on, and the test waits for ":I04#" to go out three times
    // so polling is running before the wizard opens.
    session->nav.NavTab1_Click(pages::kDiagnosticsPage);
    session->diagnostics.CheckPollA2D_Click(true);
    session->diagnostics.CheckPollTemps_Click(true);
    ASSERT_TRUE(pumpUntil([&] { return sentLines.count(QStringLiteral(":I04#")) >= 3; }, std::chrono::seconds(30)));

    Form3 *wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    // Marks where the wizard's own traffic begins in sentLines.
    const qsizetype opened = sentLines.size();
    ASSERT_NO_FATAL_FAILURE(startChange(wizard));
    auto *button = wizard->findChild<QPushButton *>(QStringLiteral("Command2"));
    auto *label = wizard->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_TRUE(pumpUntil([&] { return button->text() == QLatin1String("Exit"); }, std::chrono::seconds(60)))
        << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith(QLatin1String("Update Complete")));
    const QStringList whileOpen = sentLines.mid(opened);
    // No line starting ":A" or ":I" may go out while the wizard runs, so polling stays held for
    // the whole change.
    EXPECT_TRUE(whileOpen.filter(QRegularExpression(QStringLiteral("^:(A|I)"))).isEmpty())
        << whileOpen.join(' ').toStdString();
    // Kept so TearDown deletes this run's backups.
    backups = wizard->wizard().backupPaths();

    button->click();
    EXPECT_FALSE(wizard->isVisible()) << "Exit closes the window";
}

TEST_F(ProfileLineTest, ClosingWhileWritingAsksAndTheWriteRunsToItsEnd)
{
    openMain();
    Form3 *wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    // Becomes null if closing deletes the wizard, so backupPaths is read only while it still
    // exists.
    QPointer<Form3> guard(wizard);
    std::vector<bool> visibleAfter;
    qsizetype closedAt = -1;
    // Fires inside the log signal as ":W0A00000000#" is sent, and only once because closedAt is
    // set. A close answered No keeps the window, and a close answered Yes hides it.
    onSent = [&](const QString &line) {
        if (line != QLatin1String("[Tx] :W0A00000000#") || closedAt >= 0)
            return;
        // sentLines already holds the ":W0A" line here, so the lines after it start at ":W0B".
        closedAt = sentLines.size();
        dialogs.questionAnswer = false;
        wizard->close();
        visibleAfter.push_back(wizard->isVisible());
        dialogs.questionAnswer = true;
        wizard->close();
        visibleAfter.push_back(wizard->isVisible());
    };
    // Questions counted before the change, so exactly the two close questions can be checked.
    const size_t questionsBefore = dialogs.questions.size();
    ASSERT_NO_FATAL_FAILURE(startChange(wizard));
    ASSERT_TRUE(pumpUntil([&] { return closedAt >= 0; }, std::chrono::seconds(30)));
    backups = guard ? guard->wizard().backupPaths() : QStringList();
    EXPECT_EQ(visibleAfter, (std::vector<bool> {true, false})) << "No keeps the window, Yes closes it";
    ASSERT_EQ(dialogs.questions.size(), questionsBefore + 2);
    EXPECT_FALSE(dialogs.questions.back().defaultYes);
    EXPECT_TRUE(dialogs.questions.back().text.startsWith(QLatin1String("The profile is being written")));

    // The rest of the write goes out whole, and only then is the page read.
    ASSERT_TRUE(pumpUntil([&] { return sentLines.contains(QStringLiteral(":SR#")); }, std::chrono::seconds(30)));
    const QStringList after = sentLines.mid(closedAt);
    // Closing does not cut the write short: the registers from 0B to 20 go out in order, then
    // ":SP#", ":SD#" and ":SR#", thirteen lines in all.
    EXPECT_EQ(after.mid(0, 13),
        (QStringList {":W0B00000000#", ":W0C00000000#", ":W0D51414437#", ":W0E30000000#", ":W0F00000000#",
            ":W1A00000000#", ":W1D0000803F#", ":W1E0000803F#", ":W1F04040404#", ":W2002020200#", ":SP#", ":SD#",
            ":SR#"}))
        << after.join(' ').toStdString();
    // The read after the restart must show the same register 01 value as the full change does.
    ASSERT_TRUE(pumpUntil([&] { return session->link.tables.RTable[1] == 0x1000D028; }, std::chrono::seconds(30)))
        << "the page read after the restart shows the profile's register 01";
}
