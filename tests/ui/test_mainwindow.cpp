/*
 * Drives the main window end to end under GoogleTest, building a fresh AppSession and Form1 for
 * each test over a temporary settings folder and a simulated controller port. ScriptedDialogs
 * stands in for the dialogs. It returns the answers a test sets beforehand and records the
 * filters, messages and questions shown, and the assertions then read those records. The fixture's
 * open() wires the session's port factory so that the simulator name yields a recording
 * SimulatedPort and any other name a FakePort, then pumps events until the start-up identity read
 * has filled the device page. Tests click widgets found by object name and compare the simulator's
 * recorded command strings and the recorded dialog texts with the expected ones.
 */
#include "app/persist.h"
#include "app/session.h"
#include "files/configfile.h"
#include "sim/simulatedport.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/fakeport.h"
#include "support/qtprint.h"
#include "support/testfiles.h"
#include "ui/aboutbox.h"
#include "ui/commsframe.h"
#include "ui/diagnosticsframe.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/memorylistwindow.h"
#include "ui/navtabstrip.h"
#include "ui/pagearea.h"
#include "ui/trendchart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers the dialogs as the test says and remembers what was shown.
class ScriptedDialogs : public Dialogs
{
public:
    // Both file dialogs append their filter to the one filters list, so a test that opens a config
    // file and then a logo sees the two filters in call order. The returned path is whatever the
    // test stored beforehand, or an empty QString if it stored none.
    QString openFileName(QWidget *, const QString &filter) override
    {
        filters << filter;
        return openAnswer;
    }
    QString saveFileName(QWidget *, const QString &filter) override
    {
        filters << filter;
        return saveAnswer;
    }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        // Stored as "title: text", which is why assertions compare against the window title
        // followed by ": " and the message body.
        messages << title + QStringLiteral(": ") + text;
    }
    // Records the text and whether Yes was the default, then answers. Pending yesTimes are used up
    // first. For example, with yesTimes = 1 and questionAnswer = false, the first question gets
    // Yes and the second No. The retry test relies on this so that one resend is accepted and the
    // next report refused.
    bool question(QWidget *, QMessageBox::Icon, const QString &, const QString &text, bool defaultYes) override
    {
        questions << text;
        questionDefaults << defaultYes;
        // Both defaults and questionDefaults receive the same flag, and tests read whichever list
        // they clear.
        defaults << defaultYes;
        if (yesTimes > 0) {
            --yesTimes;
            return true;
        }
        return questionAnswer;
    }
    // The load preview is answered Yes; a table without a question shows its
    // text as a message.
    bool registerTable(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        const RegisterTableContent &table, const QString &question) override
    {
        // Only non-empty table questions are recorded, and they go to tableQuestions, never to
        // questions, so a load preview does not count in the question assertions.
        if (question.isEmpty())
            return Dialogs::registerTable(parent, icon, title, text, table, question);
        tableQuestions << question;
        return true;
    }

    // No is the answer unless a test sets otherwise, so a question nobody planned for leaves the
    // controller untouched.
    bool questionAnswer = false;
    QStringList tableQuestions;
    // Decremented once per question until zero.
    int yesTimes = 0; // the next questions answered Yes before questionAnswer holds again
    QList<bool> defaults; // whether Yes was the default button, per question
    QStringList questions;
    QList<bool> questionDefaults;
    QString openAnswer;
    QString saveAnswer;
    QStringList filters;
    QStringList messages;
};

// The simulator's port name, stored as PORT=SIMULATOR after a first start and shown first in the
// port combo entries.
const QString kSimulator = QString::fromLatin1(kSimulatorPortName);
// open() gives this name a FakePort that refuses to open with NotFound and kMissingPortMessage,
// and the port tests expect that exact text in the status label.
const QString kMissingPort = QStringLiteral("/dev/ttyGONE");
const QString kMissingPortMessage = QStringLiteral("Serial port /dev/ttyGONE does not exist. Check the cable.");

} // namespace

// The window on a settings file in a temporary folder, the language
// catalogues the build ships, a vendor file with the three access codes and
// the in-process simulated controller as the only port.
class MainWindowTest : public ::testing::Test
{
protected:
    // Only the vendor file is written, with CRLF line ends. The settings file is left absent so
    // the first-start test can watch it being created, and tests that need settings call
    // writeSettings before open(). The three codes are the ones the service-mode cases put into
    // CALIBRATION and ADVANCED.
    void SetUp() override
    {
        writeFile(vendorPath(),
            "[vendor]\r\ncalibration_code=morvelquaint\r\nadvanced_code=tiberflauns\r\n"
            "custom_vendor_code=glomvirek\r\n");
    }

    // The window goes first because Form1 was built with a reference to *session and must not
    // outlive it.
    void TearDown() override
    {
        window.reset();
        session.reset();
    }

    QString settingsPath() const { return dir.filePath(QStringLiteral("kalvenor-config.ini")); }
    QString vendorPath() const { return dir.filePath(QStringLiteral("kalvenor-vendor.ini")); }
    // A new Persist on the file for each call, so a value read here reflects the file on disk,
    // including across a second open().
    QString setting(const QString &key) const { return Persist(settingsPath()).ReadIniValue(key); }
    // Prepends the [default] section header in the same CRLF form the first start writes.
    void writeSettings(const QByteArray &lines) { writeFile(settingsPath(), "[default]\r\n" + lines); }

    // Opens the window as the program does and waits for the start-up's
    // identity read to fill the device page.
    Form1 &open()
    {
        // The port factory below decides what each port name opens to, and listPorts returns the
        // fixture's list. Both capture this, so a test changes behaviour by editing simOptions or
        // ports before or after open().
        SessionSetup setup;
        setup.settingsPath = settingsPath();
        setup.vendorPath = vendorPath();
        setup.languageDir = QStringLiteral(KALVENOR_BIN_DIR);
        setup.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        // Called by the session whenever it opens a port. Each simulator open builds a new
        // SimulatedPort from the current simOptions, so options must be set before open() or
        // before the port is reopened.
        setup.makePort = [this](const QString &name) -> std::unique_ptr<SerialPort> {
            if (name != kSimulator) {
                auto port = std::make_unique<FakePort>();
                if (name == kMissingPort)
                    port->refuseOpen = {PortOpenError::NotFound, kMissingPortMessage};
                return port;
            }
            auto port = std::make_unique<SimulatedPort>(simOptions);
            // Recording makes record() list each command received, which commandCount and
            // commandsFrom read.
            port->setRecording(true);
            // sim only observes the port; the unique_ptr is handed to the session. After a reopen,
            // sim points at the newest simulator.
            sim = port.get();
            return port;
        };
        // Returns the current list by value on each call. The session's polling therefore sees
        // adapters appear or vanish as soon as a test edits ports.
        setup.listPorts = [this] { return ports; };
        // The old window refers to the old session, so it is destroyed before the session is
        // replaced. A second open() in one test then acts as a restart from the same settings
        // file.
        window.reset();
        session = std::make_unique<AppSession>(std::move(setup));
        window = std::make_unique<Form1>(*session, dialogs);
        window->show();
        // EXPECT rather than ASSERT, so the window is still returned and the test can report its
        // own failures after a timeout.
        EXPECT_TRUE(pumpUntil([this] { return identityShown() && session->link.isIdle(); }))
            << "the device page never showed the controller";
        return *window;
    }

    bool identityShown() const { return line(2).startsWith(session->text(2500)) && sim && !sim->record().empty(); }

    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        // A missing object records a failure naming it but still returns nullptr to the caller.
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Empty when no window exists, which matches how cleared identity lines are compared.
    QString line(int i) const { return window ? window->pages()->identityLine(i)->text() : QString(); }
    NavTabStrip *tabs() const { return child<NavTabStrip>(QStringLiteral("NavTab1")); }
    // Flagged visible and given room on the strip.
    bool tabShown(int16_t page) const
    {
        // tabOf maps a page number to its index on the strip. A tab counts as shown only when it
        // is flagged visible and its rectangle has room, so a visible flag on a zero-width tab
        // does not pass.
        const int tab = NavTabStrip::tabOf(page);
        return tabs()->isTabVisible(tab) && !tabs()->tabRect(tab).isEmpty();
    }

    void clickTab(int16_t page)
    {
        NavTabStrip *strip = tabs();
        const int tab = NavTabStrip::tabOf(page);
        ASSERT_TRUE(tabShown(page));
        // A real mouse click at the tab's centre, so the strip's own click handling runs,
        // including a click on the tab already active.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(tab).center());
    }

    size_t commandCount() const { return sim->record().size(); }
    // Commands the controller received from the `from`-th on.
    QStringList commandsFrom(size_t from) const
    {
        QStringList out;
        // Decodes each recorded command as Latin-1, starting at index from; a from equal to the
        // record size yields an empty list.
        for (size_t i = from; i < sim->record().size(); ++i)
            out << QString::fromLatin1(sim->record()[i].command);
        return out;
    }
    bool waitIdle()
    {
        // Pumps events until the session's link reports idle, returning false on pumpUntil's
        // timeout.
        return pumpUntil([this] { return session->link.isIdle(); });
    }

    QTemporaryDir dir;
    SimOptions simOptions;
    QList<PortEntry> ports = {{kSimulator, QStringLiteral("simulated controller")}};
    ScriptedDialogs dialogs;
    // Set by the port factory, and null until the simulator has been opened once.
    SimulatedPort *sim = nullptr;
    std::unique_ptr<AppSession> session;
    std::unique_ptr<Form1> window;
};

// --- start-up -------------------------------------------------------------------

TEST_F(MainWindowTest, FirstStartCreatesTheSettingsFileAndShowsTheSimulatedController)
{
    // SetUp writes only the vendor file, so the settings file must not exist yet.
    ASSERT_FALSE(QFile::exists(settingsPath()));
    open();

    // The whole first-start file byte for byte, with CRLF ends, the simulator as PORT and an empty
    // LANG_DLL.
    EXPECT_EQ(fileContents(settingsPath()), QByteArray("[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=\r\n"));
    // The simulated controller's identity is not taken for a real unit's.
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO - simulated controller"));
    EXPECT_EQ(
        child<QComboBox>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("SIMULATOR - simulated controller"));

    // Four groups of eight upper-case hex digits joined by hyphens, since the unique ID is not
    // fixed.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Unique ID: [0-9A-F]{8}(-[0-9A-F]{8}){3}$")).match(line(0)).hasMatch())
        << line(0).toStdString();
    EXPECT_EQ(line(1), QStringLiteral("Firmware Version: 1.23"));
    EXPECT_EQ(line(2), QStringLiteral("Product Type: KALVENOR 500"));
    EXPECT_EQ(line(3), QStringLiteral("S/N: K-1234"));
    EXPECT_EQ(line(4), QStringLiteral("Date Code: 15/03/24"));

    // The default controller has CO2 and MODBUS: the CO2 tab and the comms
    // frame appear; tab 2 waits for a read outside the device page.
    EXPECT_TRUE(tabShown(3));
    EXPECT_TRUE(tabShown(1));
    EXPECT_FALSE(tabShown(2));
    EXPECT_EQ(tabs()->tabText(tabs()->currentIndex()), QStringLiteral("Device"));
    EXPECT_TRUE(child(QStringLiteral("FrameComms"))->isVisible());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextAddress"))->text(), QStringLiteral("10"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combobaud"))->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("ComboParity"))->currentText(), QStringLiteral("Even"));
    EXPECT_FALSE(child(QStringLiteral("TextDeviceId"))->isVisible()) << "no BACnet";

    // 100% once the start-up read has finished.
    EXPECT_EQ(child<QLabel>(QStringLiteral("LabelProg"))->text(), QStringLiteral("100%"));
    const QString log = child<QPlainTextEdit>(QStringLiteral("MsgLog"))->toPlainText();
    // The log ends with the last command of the identity read, :R03#, and the controller's reply.
    EXPECT_TRUE(log.endsWith(QStringLiteral("[Tx] :R03#\n[Rx] !R03D204004B#"))) << log.toStdString();
}

// --- service modes ----------------------------------------------------------------

struct ModeCase
{
    // Each case gives the two setting values and what they must unlock. calibrationTab is page 4,
    // diagnosticsTab page 5, and width the window width expected in that mode.
    const char *name;
    const char *calibration; // the "CALIBRATION" setting
    const char *advanced; // the "ADVANCED" setting
    bool calibrationTab;
    bool diagnosticsTab;
    bool toolsMenu;
    bool dataLogBox;
    int width;
};

// GoogleTest calls this overload to print a parameter in failure output, so a failing case shows
// its name instead of raw bytes.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServiceModeTest : public MainWindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ServiceModeTest, ShowsTheTabsMenusAndWidthOfTheMode)
{
    const ModeCase &c = GetParam();
    // Both keys are always written, even empty, so each case decides both modes explicitly.
    writeSettings(QByteArray("PORT=SIMULATOR\r\nLANG_DLL=\r\nCALIBRATION=") + c.calibration
        + "\r\nADVANCED=" + c.advanced + "\r\n");
    open();

    // The device page, tab 3, is present in every mode.
    EXPECT_TRUE(tabShown(3));
    EXPECT_EQ(tabShown(4), c.calibrationTab);
    EXPECT_EQ(tabShown(5), c.diagnosticsTab);
    const MainMenu &menu = window->menu();
    EXPECT_EQ(menu.tools->menuAction()->isVisible(), c.toolsMenu);
    EXPECT_EQ(menu.fwupdate->isVisible(), c.toolsMenu);
    EXPECT_EQ(menu.profileChange->isVisible(), c.toolsMenu);
    EXPECT_EQ(child(QStringLiteral("CheckLog"))->isVisible(), c.dataLogBox);
    EXPECT_EQ(window->width(), c.width);
}

// Read together, the cases show that the calibration code counts only in CALIBRATION and only in
// its exact case. Any combination holding the advanced code shows both service tabs, the data-log
// box and the wider 941 width, while the custom vendor code alone shows only the tools entries.
// Every other case keeps the 789 width.
INSTANTIATE_TEST_SUITE_P(Modes, ServiceModeTest,
    ::testing::Values(ModeCase {"no codes", "", "", false, false, false, false, 789},
        ModeCase {"calibration code", "morvelquaint", "", true, false, true, false, 789},
        ModeCase {"calibration code in upper case", "MORVELQUAINT", "", false, false, false, false, 789},
        ModeCase {"calibration code given as advanced", "", "morvelquaint", false, false, false, false, 789},
        ModeCase {"advanced code", "", "tiberflauns", true, true, true, true, 941},
        ModeCase {"custom vendor code", "", "glomvirek", false, false, true, false, 789},
        ModeCase {"calibration and advanced codes", "morvelquaint", "tiberflauns", true, true, true, true, 941},
        ModeCase {"calibration and custom vendor codes", "morvelquaint", "glomvirek", true, false, true, false, 789}),
    ByCaseName());

// A directory created at the settings file's path makes every write of that file fail.
TEST_F(MainWindowTest, SettingsThatCannotBeStoredAreReported)
{
    // A folder where the settings file should be: nothing can be written.
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    open();
    ASSERT_FALSE(dialogs.messages.isEmpty());
    // The first message carries string-table entry 101 as its title and names the path that could
    // not be written.
    EXPECT_TRUE(dialogs.messages.first().startsWith(session->text(101) + QStringLiteral(": ")))
        << dialogs.messages.first().toStdString();
    EXPECT_TRUE(dialogs.messages.first().contains(settingsPath())) << dialogs.messages.first().toStdString();
}

TEST_F(MainWindowTest, ToolsMenuOpensTheFirmwareWindowsAfterTheWarning)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=tiberflauns\r\n");
    open();
    const MainMenu &menu = window->menu();
    const QString warning = QStringLiteral(
        "WARNING: Failure to follow the instructions precisely may permanently lock your device and require a "
        "factory re-program. \r\rDo you want to continue?");

    // No to the warning must leave Form2 unopened.
    dialogs.questionAnswer = false;
    menu.fwupdate->trigger();
    EXPECT_EQ(dialogs.questions, QStringList({warning}));
    EXPECT_EQ(window->findChild<QDialog *>(QStringLiteral("Form2")), nullptr) << "No opens nothing";

    dialogs.questionAnswer = true;
    menu.fwupdate->trigger();
    auto *wizard = window->findChild<QDialog *>(QStringLiteral("Form2"));
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->windowTitle(), QLatin1String("Firmware Update"));
    EXPECT_EQ(wizard->findChild<QPushButton *>(QStringLiteral("Command2"))->text(), QLatin1String("Start"));
    // The link goes idle while the wizard is open. Closing it starts a new read of the page,
    // checked right after, and the identity wait that follows lets that read finish before SAMBA
    // is tried.
    ASSERT_TRUE(pumpUntil([this] { return session->link.isIdle(); }));
    wizard->close();
    EXPECT_FALSE(session->link.isIdle()) << "the page is read again once the wizard is closed";
    ASSERT_TRUE(pumpUntil([this] { return identityShown() && session->link.isIdle(); }));

    // SAMBA opens Form4, found by object name.
    menu.samba->trigger();
    auto *samba = window->findChild<QDialog *>(QStringLiteral("Form4"));
    ASSERT_NE(samba, nullptr);
    EXPECT_EQ(samba->windowTitle(), QLatin1String("SAMBA"));
    samba->close();

    // Profile Change warns first too, and No (the answer here) leaves it closed.
    dialogs.questionAnswer = false;
    dialogs.questions.clear();
    menu.profileChange->trigger();
    // Profile Change asks once, with the same warning opening.
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith(QLatin1String("WARNING: Failure to follow the instructions")));
    // No error message accompanied any of the menu actions above.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << qPrintable(dialogs.messages.join('\n'));
}

// --- languages ----------------------------------------------------------------------

TEST_F(MainWindowTest, DeutschChangesTheCaptionsAndIsRemembered)
{
    open();
    // Switching language reloads the texts and re-reads the page, so the wait covers the identity
    // coming back.
    window->menu().lang2->trigger();
    ASSERT_TRUE(pumpUntil([this] { return identityShown() && session->link.isIdle(); }));

    // Checked both right after the switch and after a restart, covering the window title, Qt's own
    // catalogue, the session's translated texts, menus, buttons, labels, frames and tab captions.
    const auto checkGerman = [this] {
        EXPECT_EQ(window->windowTitle(),
            QStringLiteral("Touchscreen-Konfigurationsprogramm - BRENMARK ZOZODUVODUVO - simulierter Regler"));
        // Qt's own buttons and the tool's texts outside the string table.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        EXPECT_EQ(QCoreApplication::translate("AppSession", "No answer from the controller on %1."),
            QStringLiteral("Keine Antwort vom Regler an %1."));
        const MainMenu &menu = window->menu();
        EXPECT_EQ(menu.file->title(), QStringLiteral("&Datei"));
        EXPECT_EQ(menu.load->text(), QStringLiteral("Öffnen"));
        EXPECT_EQ(menu.save->text(), QStringLiteral("Speichern"));
        EXPECT_EQ(menu.help->title(), QStringLiteral("&Hilfe"));
        EXPECT_EQ(menu.language->title(), QStringLiteral("&Sprache"));
        EXPECT_EQ(menu.lang1->text(), QStringLiteral("English"));
        EXPECT_TRUE(menu.lang2->isChecked());
        EXPECT_EQ(child<QPushButton>(QStringLiteral("Command4_1"))->text(), QStringLiteral("Lesen"));
        EXPECT_EQ(child<QPushButton>(QStringLiteral("Command4_0"))->text(), QStringLiteral("Schreiben"));
        EXPECT_EQ(child<QPushButton>(QStringLiteral("CommandDefauts"))->text(), QStringLiteral("Werkseinstellungen"));
        EXPECT_EQ(child<QPushButton>(QStringLiteral("CommandReset"))->text(), QStringLiteral("Neustart"));
        EXPECT_EQ(child<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Schnittstelle:"));
        EXPECT_EQ(child<QGroupBox>(QStringLiteral("FrameComms"))->title(), QStringLiteral("Kommunikation"));
        EXPECT_EQ(tabs()->tabText(NavTabStrip::tabOf(3)), QStringLiteral("Gerät"));
        EXPECT_EQ(tabs()->tabText(NavTabStrip::tabOf(1)), QStringLiteral("CO2-Sensor"));
        EXPECT_EQ(tabs()->tabText(NavTabStrip::tabOf(5)), QStringLiteral("Diagnose"));
    };
    checkGerman();
    // LANG_DLL stores the catalogue's base name, which the next open() reads back.
    EXPECT_EQ(setting(QStringLiteral("LANG_DLL")), QStringLiteral("RedezaZida_de"));

    // A second open() rebuilds session and window from the same settings file, so German can only
    // come from the stored LANG_DLL.
    open();
    checkGerman();

    window->menu().lang1->trigger();
    ASSERT_TRUE(pumpUntil([this] { return identityShown() && session->link.isIdle(); }));
    EXPECT_EQ(window->menu().file->title(), QStringLiteral("&File"));
    // Alt+F opens the File menu.
    EXPECT_EQ(QKeySequence::mnemonic(window->menu().file->title()), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(tabs()->tabText(NavTabStrip::tabOf(3)), QStringLiteral("Device"));
    EXPECT_TRUE(window->menu().lang1->isChecked());
    // Going back to English stores the English catalogue's name rather than clearing the key.
    EXPECT_EQ(setting(QStringLiteral("LANG_DLL")), QStringLiteral("RedezaZida_en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(MainWindowTest, AboutBoxShowsTitleVersionAndCreditInTheCurrentLanguage)
{
    // Menu actions are chosen through capture-free lambdas converted to function pointers, because
    // the menu does not exist until open() has built the window.
    const struct
    {
        QAction *(*item)(const MainMenu &);
        const char *title;
        const char *caption;
        const char *disclaimer;
    } cases[] = {
        {[](const MainMenu &m) { return m.lang1; }, "Touchscreen Configuration Tool", "About",
            "Copyrights\nBossac: flashing tool of the BOSSA project, by its authors.\nAll rights reserved."},
        {[](const MainMenu &m) { return m.lang2; }, "Touchscreen-Konfigurationsprogramm", "Info",
            "Urheberrechte\nBossac: Flash-Programm des BOSSA-Projekts, von seinen Autoren.\nAlle Rechte vorbehalten."},
    };
    open();
    for (const auto &c : cases) {
        c.item(window->menu())->trigger();
        // Each language switch re-reads the page before the About box is opened.
        ASSERT_TRUE(pumpUntil([this] { return identityShown() && session->link.isIdle(); }));
        window->menu().about->trigger();
        frmAbout *box = nullptr;
        // The box is created by the menu action and found once the event loop has shown it.
        ASSERT_TRUE(pumpUntil([&] { return (box = window->findChild<frmAbout *>()) && box->isVisible(); }));
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), QStringLiteral("Version 3.0.1"));
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("lblDisclaimer"))->text(), QString::fromUtf8(c.disclaimer));
        box->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        EXPECT_FALSE(box->isVisible()) << "OK closes the box";
        // Deleting the closed box keeps findChild from returning it again on the next language's
        // pass.
        delete box;
    }
}

// --- the comms frame ----------------------------------------------------------------

struct CommsCase
{
    // The name for the test listing, the controller's product configuration, the two texts typed
    // in, and the two write commands expected for registers 0x21 and 0x23.
    const char *name;
    uint32_t productConfig;
    const char *address;
    const char *deviceId;
    const char *w21; // what the controller receives
    const char *w23;
};

void PrintTo(const CommsCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommsFrameTest : public MainWindowTest, public ::testing::WithParamInterface<CommsCase>
{
};

// The simulated controller starts with address 10, 19200 baud, even parity,
// 1 stop bit and device id 1001; the test picks 38400 baud, odd parity and 2
// stop bits.
TEST_P(CommsFrameTest, WritesRegisters21And23ThenApplies)
{
    const CommsCase &c = GetParam();
    // Set before open(), since the simulator copies simOptions when its port is created.
    simOptions.productConfig = c.productConfig;
    open();
    ASSERT_TRUE(child(QStringLiteral("FrameComms"))->isVisible());
    child<QLineEdit>(QStringLiteral("TextAddress"))->setText(QString::fromLatin1(c.address));
    child<QComboBox>(QStringLiteral("Combobaud"))->setCurrentIndex(2);
    child<QComboBox>(QStringLiteral("ComboParity"))->setCurrentIndex(1);
    child<QComboBox>(QStringLiteral("ComboStopbits"))->setCurrentIndex(1);
    child<QLineEdit>(QStringLiteral("TextDeviceId"))->setText(QString::fromLatin1(c.deviceId));

    const size_t before = commandCount();
    child<QPushButton>(QStringLiteral("CommandWriteComms"))->click();
    // Three commands are expected: the write of register 0x21, the write of 0x23, then :SU#.
    ASSERT_TRUE(pumpUntil([&] { return commandCount() >= before + 3 && session->link.isIdle(); }));
    EXPECT_EQ(commandsFrom(before),
        QStringList({QString::fromLatin1(c.w21), QString::fromLatin1(c.w23), QStringLiteral(":SU#")}));
}

constexpr uint32_t kModbusController = 0x1000D02A;
constexpr uint32_t kBacnetController = 0x1000D02C; // BACnet instead of MODBUS

// For example, address 17 is 0x11, giving :W2111. 246.5 rounds to even 246, which is 0xF6. A
// refused or unreadable address keeps the simulator's 10, which is 0x0A. Device id 4194303 is
// 0x3FFFFF, sent low byte first as FFFF3F00. A kept id is 1001, which is 0x3E9, sent as E9030000.
// The bytes after the address are the same in every case because every case picks the same combo
// indexes.
INSTANTIATE_TEST_SUITE_P(Comms, CommsFrameTest,
    ::testing::Values(CommsCase {"address 17", kModbusController, "17", "", ":W2111020101#", ":W23E9030000#"},
        CommsCase {"address 246.5 rounds to even", kModbusController, "246.5", "", ":W21F6020101#", ":W23E9030000#"},
        CommsCase {"address 247.5 rounds to 248 and is refused", kModbusController, "247.5", "", ":W210A020101#",
            ":W23E9030000#"},
        CommsCase {"address 248 keeps the old one", kModbusController, "248", "", ":W210A020101#", ":W23E9030000#"},
        CommsCase {"address -1 keeps the old one", kModbusController, "-1", "", ":W210A020101#", ":W23E9030000#"},
        CommsCase {"address not a number", kModbusController, "x1", "", ":W210A020101#", ":W23E9030000#"},
        CommsCase {"no BACnet keeps the device id", kModbusController, "17", "5", ":W2111020101#", ":W23E9030000#"},
        CommsCase {"BACnet device id 4194303", kBacnetController, "17", "4194303", ":W2111020101#", ":W23FFFF3F00#"},
        CommsCase {"BACnet device id 4194304 is refused", kBacnetController, "17", "4194304", ":W2111020101#",
            ":W23E9030000#"}),
    ByCaseName());

TEST_F(MainWindowTest, BacnetControllerShowsItsDeviceIdAndServicePin)
{
    simOptions.productConfig = kBacnetController;
    // Built as a BACnet controller, so the device id field and Label18 appear and the id shows the
    // simulator's 1001.
    open();
    EXPECT_TRUE(child(QStringLiteral("TextDeviceId"))->isVisible());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextDeviceId"))->text(), QStringLiteral("1001"));
    EXPECT_TRUE(child(QStringLiteral("Label18"))->isVisible());
    const size_t before = commandCount();
    child<QPushButton>(QStringLiteral("CmdServicePin1"))->click();
    ASSERT_TRUE(pumpUntil([&] { return commandCount() > before; }));
    // The service pin button sends :SB# and nothing else.
    EXPECT_EQ(commandsFrom(before), QStringList({QStringLiteral(":SB#")}));
}

// --- buttons and navigation ---------------------------------------------------------

TEST_F(MainWindowTest, DefaultsAndResetSendTheirCommandAlone)
{
    const struct
    {
        const char *button;
        const char *command;
    } cases[] = {{"CommandDefauts", ":SD#"}, {"CommandReset", ":SR#"}};
    open();
    dialogs.questionAnswer = true; // "Defaults" asks first
    for (const auto &c : cases) {
        const size_t before = commandCount();
        child<QPushButton>(QString::fromLatin1(c.button))->click();
        ASSERT_TRUE(pumpUntil([&] { return commandCount() > before; })) << c.button;
        // A fixed 100 ms lets anything queued after the command reach the simulator before the
        // exact-list check.
        pumpFor(std::chrono::milliseconds(100)); // nothing else may follow
        EXPECT_EQ(commandsFrom(before), QStringList({QString::fromLatin1(c.command)})) << c.button;
    }
}

TEST_F(MainWindowTest, SelectingAPageDuringALongReadAbandonsIt)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=tiberflauns\r\n");
    // At 9600 baud the 257 commands of the full register read take seconds.
    simOptions.baud = 9600;
    open();
    clickTab(5);
    ASSERT_TRUE(waitIdle());

    child<QPushButton>(QStringLiteral("CommandReadAllRam"))->click();
    // Ten or more commands into the bulk read, it is surely under way when the tab is clicked.
    ASSERT_TRUE(pumpUntil([this] { return session->link.QueuePos >= 10; }));
    const size_t beforeClick = commandCount();
    clickTab(3);
    // The progress label is reset at once by the click, before any further events are pumped.
    EXPECT_EQ(child<QLabel>(QStringLiteral("LabelProg"))->text(), QStringLiteral("0%"));
    ASSERT_TRUE(pumpUntil([this] { return session->link.isIdle() && identityShown(); }));

    // At most one more read of the bulk sequence may have gone out before the
    // click landed; after it only the identity read.
    QStringList after = commandsFrom(beforeClick);
    // The identity read starts with :R00#. If it sits at index 0 or 1, at most one bulk command
    // went out after the click.
    const qsizetype identityStart = after.indexOf(QStringLiteral(":R00#"));
    ASSERT_GE(identityStart, 0);
    EXPECT_LE(identityStart, 1);
    // The fifteen commands of the identity read, in the order the device page sends them.
    EXPECT_EQ(after.mid(identityStart),
        QStringList({":R00#", ":R01#", ":U00#", ":U01#", ":U02#", ":U03#", ":U04#", ":R02#", ":R21#", ":R23#", ":R01#",
            ":R0D#", ":R0E#", ":R0F#", ":R03#"}));
    // Device is page 3, and it must have replaced the diagnostics frame.
    EXPECT_EQ(session->nav.ActiveTab, 3);
    EXPECT_TRUE(child(QStringLiteral("DevicePage"))->isVisible());
    EXPECT_FALSE(child(QStringLiteral("FrameDiag"))->isVisible());
}

TEST_F(MainWindowTest, ClickingTheActiveTabReadsThePageAgain)
{
    open();
    const size_t before = commandCount();
    clickTab(3);
    // A click on the already active device tab sends the same fifteen-command read, starting again
    // at :R00#.
    ASSERT_TRUE(pumpUntil([&] { return commandCount() >= before + 15 && session->link.isIdle(); }));
    EXPECT_EQ(commandsFrom(before).first(), QStringLiteral(":R00#"));
}

// --- ports ------------------------------------------------------------------------

TEST_F(MainWindowTest, PortListFollowsAdaptersAndKeepsTheSelection)
{
    open();
    auto *combo = child<QComboBox>(QStringLiteral("Combo2"));
    // A new adapter placed first shifts the simulator to index 1, yet the selection must stay on
    // the simulator.
    ports.prepend({QStringLiteral("ttyUSB0"), QStringLiteral("FTDI FT232R USB UART, serial number A50285BI")});
    ASSERT_TRUE(pumpUntil([&] { return combo->count() == 2; }));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ttyUSB0 - FTDI FT232R USB UART, serial number A50285BI"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("SIMULATOR - simulated controller"));

    ports.removeFirst();
    ASSERT_TRUE(pumpUntil([&] { return combo->count() == 1; }));
    EXPECT_EQ(combo->currentText(), QStringLiteral("SIMULATOR - simulated controller"));
    // Removing the other adapter leaves the session's selected port unchanged.
    EXPECT_EQ(session->selectedPortName(), kSimulator) << "unplugging another adapter changes nothing";
}

TEST_F(MainWindowTest, TypedDevicePathIsOpenedAndRemembered)
{
    open();
    auto *combo = child<QComboBox>(QStringLiteral("Combo2"));
    auto *status = child<QLabel>(QStringLiteral("LabelPortStatus"));
    // Replaces the combo's editable text with the path and presses Return, as a user typing would.
    const auto type = [&](const QString &path) {
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), path);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    };

    type(QStringLiteral("/dev/pts/7"));
    ASSERT_TRUE(pumpUntil([this] { return session->selectedPortName() == QStringLiteral("/dev/pts/7"); }));
    EXPECT_EQ(setting(QStringLiteral("PORT")), QStringLiteral("/dev/pts/7"));
    // The status line stays empty because the FakePort for an ordinary path opens.
    EXPECT_TRUE(status->text().isEmpty());

    // A port that cannot be opened says why in the status line.
    type(kMissingPort);
    ASSERT_TRUE(pumpUntil([this] { return session->selectedPortName() == kMissingPort; }));
    EXPECT_EQ(status->text(), kMissingPortMessage);

    // Choosing the listed simulator again by its entry clears it.
    combo->setCurrentIndex(0);
    // Emitted by hand because setCurrentIndex alone does not emit activated, which Qt sends only
    // on user choice.
    emit combo->activated(0);
    ASSERT_TRUE(pumpUntil([this] { return session->selectedPortName() == kSimulator; }));
    EXPECT_EQ(setting(QStringLiteral("PORT")), kSimulator);
    EXPECT_TRUE(status->text().isEmpty());
}

// --- log files and the debug area -----------------------------------------------------

// Each box opens its file through the save dialog; "LogComs" copies the
// traffic until it is unticked, "Log to file" writes only its header.
TEST_F(MainWindowTest, LogBoxesWriteTheirFiles)
{
    // Each box with the exact file contents expected. The traffic box holds one Defaults exchange,
    // and the data-log box only its header, since no polling runs.
    const struct
    {
        const char *box;
        QByteArray contents;
    } cases[] = {
        {"CheckLogComs", "[Tx] :SD#\r\n[Rx] !SD#\r\n"},
        {"CheckLog", "timestamp CO2 Temp Hum Lux RI1 RI2 SP DIs\r\n"},
    };
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=tiberflauns\r\n");
    open();
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.box) + QStringLiteral(".txt"));
        dialogs.saveAnswer = path;
        dialogs.filters.clear();
        auto *box = child<QCheckBox>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box->isVisible());
        box->click();
        // The save dialog's filter as the tool passes it.
        EXPECT_EQ(dialogs.filters, QStringList({QStringLiteral("txt{*.txt)|*.txt")})) << c.box;

        size_t before = commandCount();
        // Answering Yes lets Defaults send :SD#, which is the traffic written while the box is
        // ticked.
        dialogs.questionAnswer = true; // "Defaults" asks first
        child<QPushButton>(QStringLiteral("CommandDefauts"))->click();
        ASSERT_TRUE(
            pumpUntil([&] { return commandCount() > before && session->link.log.text().endsWith("!SD#\r\n"); }));
        box->click();
        before = commandCount();
        child<QPushButton>(QStringLiteral("CommandDefauts"))->click();
        ASSERT_TRUE(pumpUntil([&] { return commandCount() > before; }));
        // The second Defaults happens after the untick, so its exchange must not appear in the
        // file.
        pumpFor(std::chrono::milliseconds(100));
        EXPECT_EQ(fileContents(path), c.contents) << c.box << ": nothing after the untick";
    }
}

TEST_F(MainWindowTest, LogFileThatCannotBeCreatedIsReportedAndTheBoxUnticked)
{
    open();
    // The folder does not exist, so the file cannot be created.
    dialogs.saveAnswer = dir.filePath(QStringLiteral("no such folder/traffic.txt"));
    auto *box = child<QCheckBox>(QStringLiteral("CheckLogComs"));
    box->click();
    // The click leaves the box unticked and exactly one message naming the failing path.
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("no such folder")))
        << dialogs.messages.first().toStdString();
}

TEST_F(MainWindowTest, ExportStringTableWritesTheBuiltInTableIntoTheWorkingFolder)
{
    open();
    const QString previous = QDir::currentPath();
    // The table is written into the current working directory, so the test points it at the
    // temporary folder and restores the previous one at once.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    child<QPushButton>(QStringLiteral("Command3"))->click();
    QDir::setCurrent(previous);

    const QByteArray table = fileContents(dir.filePath(QStringLiteral("StringTable.txt")));
    EXPECT_TRUE(table.startsWith("101\tTouchscreen Configuration Tool\r\n102\tFile\r\n"));
    // 197 CRLF-ended lines, opening with entry 101.
    EXPECT_EQ(table.count("\r\n"), 197);
    EXPECT_EQ(dialogs.messages,
        QStringList {
            QStringLiteral("Touchscreen Configuration Tool: The string table was written to %1.")
                .arg(QDir::toNativeSeparators(QDir(dir.path()).absoluteFilePath(QStringLiteral("StringTable.txt"))))});
}

TEST_F(MainWindowTest, MemoryListShowsTheTablesAsTheLastReadsLeftThem)
{
    open();
    // A full read first fills RTable, which the list then shows.
    child<QPushButton>(QStringLiteral("CommandReadAllRam"))->click();
    ASSERT_TRUE(waitIdle());
    const size_t before = commandCount();
    child<QPushButton>(QStringLiteral("Command14"))->click();
    Form6 *list = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        list = window->findChild<Form6 *>();
        return list && list->isVisible();
    }));
    // Opening the list sends no command to the controller.
    EXPECT_EQ(commandCount(), before) << "the list reads nothing";

    const auto *lines = list->findChild<QListWidget *>(QStringLiteral("List1"));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->count(), 256);
    // Register 00 of the simulated type-0 controller, its type identity
    // register 57 and a configuration register.
    EXPECT_EQ(lines->item(0)->text(), QStringLiteral("R 0 01000000"));
    EXPECT_TRUE(lines->item(57)->text().startsWith(QStringLiteral("R 57 ")));
    // Index 57 is listed with an R prefix and index 58 with an N prefix.
    EXPECT_TRUE(lines->item(58)->text().startsWith(QStringLiteral("N 58 ")));

    // "flash" lists NTable, which nothing has read yet.
    list->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    ASSERT_EQ(lines->count(), 256);
    EXPECT_EQ(lines->item(0)->text(), QStringLiteral("R 0 00000000"));
    EXPECT_EQ(lines->item(255)->text(), QStringLiteral("N 255 00000000"));
    list->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(lines->item(0)->text(), QStringLiteral("R 0 01000000"));
}

TEST_F(MainWindowTest, WriteAllCnfAsksBeforeWritingRegistersNeverRead)
{
    open();
    ASSERT_TRUE(waitIdle());
    // Only the identity has been read (registers 01, 02, 03, 0D..0F, 21 and
    // 23 of 01..FF): the rest of RTable is not the controller's, and "No"
    // sends nothing.
    size_t before = commandCount();
    child<QPushButton>(QStringLiteral("CommandWriteAllCnf"))->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(
        dialogs.questions.first().startsWith(QStringLiteral("The registers 4-12, 16-32, 34, 36-255, 247 "
                                                            "registers have not been read from this controller")))
        << dialogs.questions.first().toStdString();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(commandsFrom(before), QStringList());

    // After a full read nothing is asked and every register from 01 goes back.
    child<QPushButton>(QStringLiteral("CommandReadAllRam"))->click();
    ASSERT_TRUE(waitIdle());
    before = commandCount();
    child<QPushButton>(QStringLiteral("CommandWriteAllCnf"))->click();
    ASSERT_TRUE(waitIdle());
    // Still one question, so the second write asked nothing.
    EXPECT_EQ(dialogs.questions.size(), 1);
    const QStringList sent = commandsFrom(before);
    // One write for each register from 01 to FF.
    ASSERT_EQ(sent.size(), 255);
    EXPECT_TRUE(sent.first().startsWith(QStringLiteral(":W01")));
    // The write ends with what the controller confirmed.
    ASSERT_TRUE(pumpUntil([this] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages.last(),
        QStringLiteral("Touchscreen Configuration Tool: 255 registers written and confirmed by the controller."));
}

// --- honest outcomes ----------------------------------------------------------------

// Two units of one model share registers 00 and 01; only the serial number
// tells them apart. What was read from the first must not be written into
// the second without the user hearing of it.
TEST_F(MainWindowTest, AnotherUnitOfTheSameModelForgetsTheRecordAndWriteAsks)
{
    open();
    child<QPushButton>(QStringLiteral("CommandReadAllRam"))->click();
    ASSERT_TRUE(waitIdle());
    // With every register read, "Write" asks nothing and sends them all.
    size_t before = commandCount();
    child<QPushButton>(QStringLiteral("Command4_0"))->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    // 221 commands go out for 220 confirmed registers, one command beyond the register writes.
    EXPECT_EQ(commandsFrom(before).size(), 221);
    ASSERT_TRUE(pumpUntil([this] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages.last(),
        QStringLiteral("Touchscreen Configuration Tool: 220 registers written and "
                       "confirmed by the controller; it has applied them."));

    SimOptions second = simOptions;
    second.serialNumber = 0x4B0004D3; // "K-1235"
    // Swaps in a controller that differs only in its serial number, behind the same port.
    sim->swapController(second);
    child<QPushButton>(QStringLiteral("Command4_1"))->click(); // Read
    // Read must show the second unit's serial number before Write is tried.
    ASSERT_TRUE(pumpUntil([this] { return line(3) == QStringLiteral("S/N: K-1235") && session->link.isIdle(); }));

    before = commandCount();
    child<QPushButton>(QStringLiteral("Command4_0"))->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    // The unread count is 1 (register 34) + 21 (36-56) + 198 (58-255) = 220, the same registers
    // the earlier Write had sent.
    EXPECT_TRUE(dialogs.questions.first().startsWith(
        QStringLiteral("The configuration registers 34, 36-56, 58-255, 220 registers have not been read")))
        << dialogs.questions.first().toStdString();
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(commandsFrom(before), QStringList()) << "No sends nothing";
}

struct BrokenFileCase
{
    const char *name;
    QByteArray contents;
    const char *reason;
};

class BrokenFileTest : public MainWindowTest, public ::testing::WithParamInterface<BrokenFileCase>
{
};

TEST_P(BrokenFileTest, OpenSaysWhatIsWrongAndSendsNothing)
{
    open();
    // The controller is read in full first, so the expected message names only what is wrong with
    // the file.
    child<QPushButton>(QStringLiteral("CommandReadAllRam"))->click();
    ASSERT_TRUE(waitIdle());
    const QString path = dir.filePath(QStringLiteral("broken.cfg"));
    writeFile(path, GetParam().contents);
    dialogs.openAnswer = path;
    const size_t before = commandCount();
    window->menu().load->trigger();
    // A fixed pump rather than a condition, because the outcome is that nothing is sent.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(commandsFrom(before), QStringList());
    // Exactly one message: the common heading, a blank line, then the case's reason.
    EXPECT_EQ(dialogs.messages,
        QStringList {QStringLiteral("Touchscreen Configuration Tool: Error in upload procedure. Please ensure correct "
                                    "configuration file is selected.\n\n")
            + QLatin1String(GetParam().reason)});
}

// The test names are taken from the name field as they stand, hence the single-word names.
INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
    ::testing::Values(
        BrokenFileCase {"BinaryFile", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10),
            "Line 1: \"\\x89PNG\" is not the header \"#CFG_Format=1\"; this is not a configuration file."},
        BrokenFileCase {
            "HeaderOnly", "#CFG_Format=1\r\n", "The file has no register lines (\"N\" or \"R\", an index, a value)."},
        BrokenFileCase {"BadValueNamesItsLine", "#CFG_Format=1\r\nR 0 01000000\r\nN 40 0102030g\r\n",
            "Line 3: the value \"0102030g\" is not eight upper-case hexadecimal digits."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, OpenOnASilentControllerSaysSoAndClaimsNothing)
{
    open();
    const QString path = dir.filePath(QStringLiteral("saved.cfg"));
    // The file is written from the tables as read from the answering controller, before the
    // controller is swapped.
    writeFile(path, writeConfigFile(session->link.tables, false));
    SimOptions silent = simOptions;
    // The swapped-in controller answers no commands from the count given in silentFrom onward.
    silent.silentFrom = 1;
    sim->swapController(silent);

    dialogs.openAnswer = path;
    const size_t before = commandCount();
    window->menu().load->trigger();
    ASSERT_TRUE(pumpUntil([this] { return !dialogs.messages.isEmpty(); }));
    EXPECT_EQ(dialogs.messages.last(),
        QStringLiteral("Touchscreen Configuration Tool: The controller on SIMULATOR did not answer. Nothing was "
                       "written. Not written or not confirmed: 34, 36-56, 58-255, 220 registers."));
    // Exactly one command went out, so the load stops at the first unconfirmed write instead of
    // sending the rest.
    EXPECT_EQ(commandsFrom(before).size(), 1) << "the load stops at the first unconfirmed write";
    EXPECT_EQ(child<QLabel>(QStringLiteral("LabelPortStatus"))->text(),
        QStringLiteral("No answer from the controller on SIMULATOR."));
    // The S/N line is cleared once the controller stops answering.
    EXPECT_EQ(line(3), QString()) << "the identity is no longer shown as current";
}

TEST_F(MainWindowTest, AnotherPortClearsTheIdentityAndOpenRefusesToCompareWithTheOldOne)
{
    open();
    const QString path = dir.filePath(QStringLiteral("saved.cfg"));
    writeFile(path, writeConfigFile(session->link.tables, false));
    // Switching to the port that cannot be opened must clear all five identity lines and drop the
    // controller from the title.
    session->selectPort(kMissingPort);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line(i), QString()) << i;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO"));

    dialogs.openAnswer = path;
    window->menu().load->trigger();
    // The load is refused with a single message before anything is sent.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(),
        QStringLiteral("Touchscreen Configuration Tool: The controller on /dev/ttyGONE has not been identified: it has "
                       "not answered since the port was chosen or the connection was lost. Nothing was written. Press "
                       "Read, then open the file again."));
}

TEST_F(MainWindowTest, RememberedPortAbsentAtStartUpStaysInTheSettingsAndIsTakenWhenBack)
{
    // ttyUSB7 is not among the listed ports, so the start falls back to the simulator but leaves
    // the setting as it was.
    writeSettings("PORT=ttyUSB7\r\nLANG_DLL=\r\n");
    open();
    auto *status = child<QLabel>(QStringLiteral("LabelPortStatus"));
    EXPECT_EQ(setting(QStringLiteral("PORT")), QStringLiteral("ttyUSB7"));
    EXPECT_EQ(session->selectedPortName(), kSimulator);
    EXPECT_EQ(status->text(),
        QStringLiteral("The port ttyUSB7 used last time is not present; SIMULATOR is used until it is plugged in."));
    EXPECT_EQ(window->windowTitle(),
        QStringLiteral("Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO - simulated controller"));

    // A second start before the adapter is back still remembers it.
    open();
    EXPECT_EQ(setting(QStringLiteral("PORT")), QStringLiteral("ttyUSB7"));
    // Fetched again because the earlier label belonged to the window destroyed by the second
    // open().
    status = child<QLabel>(QStringLiteral("LabelPortStatus"));

    ports.prepend({QStringLiteral("ttyUSB7"), QStringLiteral("FTDI FT232R USB UART")});
    // The session switches by itself once the remembered adapter appears in the list.
    ASSERT_TRUE(pumpUntil([this] { return session->selectedPortName() == QStringLiteral("ttyUSB7"); }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO"));
    // Nothing answers on the fake adapter: the status says so.
    ASSERT_TRUE(pumpUntil([this] { return session->link.isIdle() || session->link.QueuePos == DeviceLink::kFailed; }));
    EXPECT_TRUE(pumpUntil([&] {
        return status->text() == QStringLiteral("No answer from the controller on ttyUSB7.");
    })) << status->text().toStdString();
    EXPECT_EQ(line(3), QString());
}

TEST_F(MainWindowTest, FileMenuAndLogoButtonAskForTheirFiles)
{
    open();
    window->menu().load->trigger();
    child<QPushButton>(QStringLiteral("CommandLoadLogo"))->click();
    // The config filter from File > Open comes first, then the logo filter, in one list.
    EXPECT_EQ(dialogs.filters,
        QStringList(
            {QStringLiteral("Config files{*.cfg)|*.cfg"), QStringLiteral("Logo definition files{*.lgo)|*.lgo")}));
}

// --- closing ----------------------------------------------------------------------

TEST_F(MainWindowTest, ClosingClosesThePortAndTheOtherWindows)
{
    open();
    window->menu().about->trigger();
    ASSERT_TRUE(pumpUntil([this] {
        auto *box = window->findChild<frmAbout *>();
        return box && box->isVisible();
    }));
    // Closing the main window closes the port and hides the About box it opened.
    window->close();
    EXPECT_FALSE(session->link.isPortOpen());
    EXPECT_FALSE(window->findChild<frmAbout *>()->isVisible());
}

// --- the CO2 sensor page ----------------------------------------------------------

class Co2PageWindowTest : public MainWindowTest
{
protected:
    QLineEdit *text(const char *name) const { return child<QLineEdit>(QLatin1String(name)); }
    // The simulated controller's sensor pass-through, read to see whether the controller is
    // relaying to the CO2 sensor.
    const SensorPassThrough &sensor() const { return sim->session().sensor(); }
    // The page counts as read when the CO2 read has stopped and CO2Text6 shows 400, the simulated
    // sensor's ambient value.
    bool readDone() const { return !session->co2.readRunning() && text("CO2Text6")->text() == QLatin1String("400"); }
};

TEST_F(Co2PageWindowTest, TheTabReadsTheSensorAndWritesWhatIsTyped)
{
    open();
    clickTab(1);
    // Entering the CO2 tab puts the link into pass-through at once.
    EXPECT_TRUE(session->link.Co2PassThrough);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    EXPECT_EQ(text("CO2Text1")->text(), QStringLiteral("16"));
    EXPECT_EQ(text("CO2Text2")->text(), QStringLiteral("400"));
    EXPECT_EQ(text("CO2Text8")->text(), QStringLiteral("1"));
    EXPECT_EQ(text("CO2Text9")->text(), QStringLiteral("8"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("CO2Combo1"))->currentText(), QStringLiteral("Enabled"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("CO2Label13"))->text(), QStringLiteral("Ambient Concentration"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("CO2Button_3"))->text(), QStringLiteral("Write"));
    EXPECT_FALSE(text("CO2Text3")->isVisible()) << "the raw fields stay hidden";
    EXPECT_TRUE(tabShown(2)) << "the CO2 page's read ran its page completion";

    text("CO2Text2")->setText(QStringLiteral("6000"));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("CO2Button_3")), Qt::LeftButton);
    // The 6000 typed comes back as 5000 once written and read. The sensor holds it in parameters
    // 10 and 11 as 19 * 256 + 136 = 5000.
    ASSERT_TRUE(pumpUntil([&] { return text("CO2Text2")->text() == QLatin1String("5000"); }));
    EXPECT_EQ(sensor().sensor().parameter(10) * 256 + sensor().sensor().parameter(11), 5000);

    clickTab(3);
    // Leaving for the device page turns pass-through off on both sides, and the controller's own
    // read answers again.
    EXPECT_FALSE(session->link.Co2PassThrough);
    EXPECT_FALSE(sensor().active());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(line(2).startsWith(QStringLiteral("Product Type:"))) << "the controller answers again";
}

TEST_F(Co2PageWindowTest, TheLevelArrivingDoesNotWipeWhatIsBeingTyped)
{
    // A 20 ms stream makes level updates arrive many times while the test waits.
    simOptions.co2StreamInterval = std::chrono::milliseconds(20);
    open();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    text("CO2Text6")->setText(QStringLiteral("45"));
    const QString before = child<QLabel>(QStringLiteral("CO2ppmLabel"))->text();
    // Waits for a new level to arrive, after which the typed 45 must still be in its field.
    ASSERT_TRUE(pumpUntil([&] { return child<QLabel>(QStringLiteral("CO2ppmLabel"))->text() != before; }));
    EXPECT_EQ(text("CO2Text6")->text(), QStringLiteral("45"));
}

TEST_F(Co2PageWindowTest, ClosingTheWindowLeavesThePassThrough)
{
    open();
    clickTab(1);
    ASSERT_TRUE(sensor().active());
    window->close();
    EXPECT_FALSE(sensor().active());
}

TEST_F(Co2PageWindowTest, ClosingRescuesAControllerAnEarlierRunLeftInThePassThrough)
{
    open();
    // Fed straight to the simulator's session, this leaves the controller in pass-through without
    // the window having asked for it.
    sim->session().receive(":SZ#", sim->now());
    ASSERT_TRUE(sensor().active());
    window->close();
    EXPECT_FALSE(sensor().active());
}

TEST_F(Co2PageWindowTest, CalibratingAsksFirstAndNoSendsNothing)
{
    open();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    // The sensor's calibration command G shows in the link log as a transmitted line.
    const auto calibrationSent = [this] { return session->link.log.text().contains(QStringLiteral("[Tx] G\r\n")); };
    // No first, then Yes. Each round asks once with No as the default, and only Yes sends G.
    for (const bool answer : {false, true}) {
        dialogs.questions.clear();
        dialogs.questionDefaults.clear();
        dialogs.questionAnswer = answer;
        QTest::mouseClick(child<QPushButton>(QStringLiteral("CO2Button_20")), Qt::LeftButton);
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_EQ(dialogs.questions[0],
            QStringLiteral("Calibrate the CO2 sensor to the ambient concentration now?\n\nThe sensor takes its present "
                           "reading to be the ambient concentration (400 ppm) from then on."));
        EXPECT_FALSE(dialogs.questionDefaults[0]) << "No is the default";
        EXPECT_EQ(calibrationSent(), answer);
    }
}

TEST_F(Co2PageWindowTest, TheCalibrationQuestionIsGermanInGerman)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=RedezaZida_de\r\n");
    open();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("CO2Button_20")), Qt::LeftButton);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith(
        QStringLiteral("Den CO2-Sensor jetzt auf die Umgebungskonzentration kalibrieren?")))
        << dialogs.questions[0].toStdString();
    // No answer was set, so the question is answered No and G is never sent.
    EXPECT_TRUE(dialogs.questions[0].contains(QStringLiteral("(400 ppm)")));
    EXPECT_FALSE(session->link.log.text().contains(QStringLiteral("[Tx] G\r\n")));
}

TEST_F(Co2PageWindowTest, UpdateAllShowsTheSensorsValuesOrNothing)
{
    open();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    auto *status = child<QComboBox>(QStringLiteral("CO2Combo1"));
    QPushButton *updateAll = child<QPushButton>(QStringLiteral("CO2Button_0"));
    // Index 0 is chosen locally without being written.
    status->setCurrentIndex(0); // the sensor reports "Enabled"
    QTest::mouseClick(updateAll, Qt::LeftButton);
    // Update all re-reads the sensor, so the combo goes back to the sensor's Enabled.
    EXPECT_EQ(status->currentText(), QStringLiteral("Enabled")) << "a choice not written is not shown as the sensor's";
    // Typed into the field the read has just emptied, before the reply.
    ASSERT_TRUE(text("CO2Text6")->text().isEmpty());
    text("CO2Text6")->setText(QStringLiteral("777"));
    QTest::mouseClick(updateAll, Qt::LeftButton);
    // A second Update all empties the field again, discarding the 777 typed into it.
    EXPECT_TRUE(text("CO2Text6")->text().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
}

TEST_F(Co2PageWindowTest, AMainReadOnTheCo2PageLeavesThePassThroughFirst)
{
    open();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return readDone(); }));
    const size_t before = commandCount();
    child<QPushButton>(QStringLiteral("Command4_1"))->click();
    ASSERT_TRUE(waitIdle()) << "every command of the read was answered";
    EXPECT_FALSE(sensor().active());
    EXPECT_FALSE(session->link.Co2PassThrough);
    ASSERT_GT(commandCount(), before);
    // The first command after the click starts with ':', a controller command rather than one
    // relayed to the sensor.
    EXPECT_TRUE(commandsFrom(before).first().startsWith(QLatin1Char(':')));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("CO2Button_3"))->isEnabled()) << "the page was left";
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("CO2Button_0"))->isEnabled()) << "Update all enters it again";
}

// --- diagnostics and calibration pages ---------------------------------------------

TEST_F(MainWindowTest, DiagnosticsPageShowsTheControllerAndPollsIntoTheChartAndDataLog)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=tiberflauns\r\n");
    // The simulator reports reset cause 3, shown on the page as Software Reset.
    simOptions.resetCause = 3;
    open();
    clickTab(5);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(child<QLabel>(QStringLiteral("LabelResetCause"))->text(), QStringLiteral("Software Reset"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("Text1_33"))->text(), QStringLiteral("289B07E0"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("Text1_34"))->text(), QStringLiteral("SAM4S2B"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("Text2_1"))->text(), QStringLiteral("3900"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextVendorName"))->text(), QStringLiteral("BRENMARK"));
    // The CO2 profile box is ticked for this controller.
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("CheckProfile_3"))->isChecked()) << "CO2";
    EXPECT_EQ(child<QComboBox>(QStringLiteral("ComboApp"))->currentIndex(), 1);
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("CommandSetCfg"))->isEnabled());

    const QString logPath = dir.filePath(QStringLiteral("data.txt"));
    dialogs.saveAnswer = logPath;
    // Ticking the data log asks for its file, and the two poll boxes start readings that feed the
    // chart and the log.
    child<QCheckBox>(QStringLiteral("CheckLog"))->click();
    child<QCheckBox>(QStringLiteral("CheckPollA2D"))->click();
    child<QCheckBox>(QStringLiteral("CheckPollTemps"))->click();
    TrendChart *trend = window->pages()->diagnosticsFrame()->trend();
    // At least three samples in trend series 0 and 8, and at least two redraws, show that polling
    // feeds the chart.
    ASSERT_TRUE(pumpUntil([&] { return trend->buffer().size(0) >= 3 && trend->buffer().size(8) >= 3; }));
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("Text1_22"))->text().isEmpty()) << "AmbientT";
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("Text1_12"))->text().isEmpty()) << "volts";
    ASSERT_TRUE(pumpUntil([&] { return trend->redrawCount() >= 2; }));

    // Leaving the page stops the polls before the log is unticked and read back.
    clickTab(3);
    ASSERT_TRUE(pumpUntil([this] { return session->link.isIdle() && session->nav.ActiveTab == 3; }));
    child<QCheckBox>(QStringLiteral("CheckLog"))->click();
    const QStringList lines = QString::fromLatin1(fileContents(logPath)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("timestamp CO2 Temp Hum Lux RI1 RI2 SP DIs"));
    // The first data line: a timestamp, dashes for values not polled, two three-decimal readings,
    // then 10000.000 and 4700.000.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\S+ - \d+\.\d{3} \d+\.\d{3} - 10000\.000 4700\.000 - -$)"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
}

TEST_F(MainWindowTest, ProductConfigWriteSendsTheFrameThenStoresDefaultsAndRestarts)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nADVANCED=tiberflauns\r\n");
    open();
    clickTab(5);
    ASSERT_TRUE(waitIdle());
    auto *write = child<QPushButton>(QStringLiteral("CommandSetCfg"));
    ASSERT_TRUE(write->isEnabled());
    child<QLineEdit>(QStringLiteral("TextProduct"))->setText(QStringLiteral("AB"));
    child<QLineEdit>(QStringLiteral("TextVendor"))->setText(QStringLiteral("40000"));
    const size_t before = commandCount();
    write->click();
    // The button is disabled as soon as it is clicked.
    EXPECT_FALSE(write->isEnabled()) << "the frame is stale until the page is read again";
    ASSERT_TRUE(pumpUntil([&] { return commandCount() >= before + 16; }));
    const QStringList sent = commandsFrom(before);
    EXPECT_EQ(sent.at(0), QStringLiteral(":W012AD00010#"));
    EXPECT_EQ(sent.at(1), QStringLiteral(":W0400000000#"));
    // The product text AB travels in register 0D as its ASCII codes 41 and 42.
    EXPECT_EQ(sent.at(10), QStringLiteral(":W0D41420000#"));
    // After the frame, :SP#, :SD# and :SR# in that order, at positions 13 to 15.
    EXPECT_EQ(sent.mid(13, 3), QStringList({":SP#", ":SD#", ":SR#"}));
}

TEST_F(MainWindowTest, CalibrationPageShowsResultsAndWritesTheScreenRate)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\nCALIBRATION=morvelquaint\r\n");
    open();
    clickTab(4);
    ASSERT_TRUE(waitIdle());
    auto *list = child<QListWidget>(QStringLiteral("Listcal"));
    // Eight calibration results, each shown as a name, a tab and its value.
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("AO1_interceptY\t0.012"));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("CommandCalibrate_0"))->isEnabled());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextSensorTrim_0"))->text(), QStringLiteral("-0.5"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combofilter_2"))->currentText(), QStringLiteral("60s")) << "CO2";
    EXPECT_EQ(child<QComboBox>(QStringLiteral("ComboScreenRate"))->currentText(), QStringLiteral("Medium"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("CommandSetTrim"))->text(), QStringLiteral("Set "));
    EXPECT_EQ(window->findChild<QGroupBox *>(QStringLiteral("Frame10"))->title(), QStringLiteral("0-10V Ouputs"));

    child<QComboBox>(QStringLiteral("ComboScreenRate"))->setCurrentIndex(2);
    const size_t before = commandCount();
    child<QPushButton>(QStringLiteral("CommandSetScreenRate"))->click();
    ASSERT_TRUE(pumpUntil([&] { return commandCount() >= before + 2; }));
    // Index 2 goes out as 02 in the D0A command, followed by :SR#. The dropped-write case, which
    // leaves Medium chosen, names :D0A01000000#.
    EXPECT_EQ(commandsFrom(before), QStringList({":D0A02000000#", ":SR#"}));
}

// --- writes the controller does not confirm ------------------------------------------

struct DroppedWriteCase
{
    const char *name;
    const char *settings;
    int16_t page;
    const char *drop; // the start of the command the controller leaves unanswered
    const char *button;
    const char *named; // how the message names the unconfirmed write
    const char *store; // the store command held back
};

void PrintTo(const DroppedWriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class DroppedWriteTest : public MainWindowTest, public ::testing::WithParamInterface<DroppedWriteCase>
{
};

TEST_P(DroppedWriteTest, NothingIsStoredAndTheWriteIsNamed)
{
    const DroppedWriteCase &c = GetParam();
    writeSettings(QByteArray("PORT=SIMULATOR\r\nLANG_DLL=\r\n") + c.settings + "\r\n");
    // Every command beginning with this prefix is left unanswered by the simulator.
    simOptions.dropCommands = {QByteArray(c.drop)};
    open();
    // The device page is already shown after open(); other pages are entered and read first.
    if (c.page != 3) {
        clickTab(c.page);
        ASSERT_TRUE(waitIdle());
    }
    const size_t before = commandCount();
    child<QPushButton>(QString::fromLatin1(c.button))->click();
    // The longer wait lets the unanswered command be given up before the report appears.
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.questions.isEmpty(); }, std::chrono::seconds(20)))
        << commandsFrom(before).join(' ').toStdString();
    const QStringList sent = commandsFrom(before);
    // The dropped write is either the last command sent or appears only once, so it was not
    // repeated before the question.
    EXPECT_TRUE(sent.last().startsWith(QLatin1String(c.drop)) || sent.filter(QLatin1String(c.drop)).size() == 1)
        << sent.join(' ').toStdString();
    // None of the store or restart commands :SP#, :SU#, :SF#, :SD# or :SR# went out.
    EXPECT_TRUE(sent.filter(QRegularExpression(QStringLiteral("^:S[PUFDR]#$"))).isEmpty())
        << sent.join(' ').toStdString();
    const QString &text = dialogs.questions.last();
    EXPECT_TRUE(text.contains(QStringLiteral("did not confirm the write of %1.").arg(QLatin1String(c.named))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1 and the commands after it were not sent, so nothing was stored: the "
                                             "controller runs with the unsaved changes until it restarts.")
                                  .arg(QLatin1String(c.store))))
        << text.toStdString();
    // The report closes by offering to resend, and the default No leaves it declined.
    EXPECT_TRUE(text.endsWith(QLatin1String("Send the same writes again?"))) << text.toStdString();
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(commandsFrom(before), sent) << "No sends nothing more";
}

INSTANTIATE_TEST_SUITE_P(Windows, DroppedWriteTest,
    ::testing::Values(DroppedWriteCase {"product configuration", "ADVANCED=tiberflauns", 5, ":W0D", "CommandSetCfg",
                          "register 13", ":SP#"},
        DroppedWriteCase {
            "sensor trims", "CALIBRATION=morvelquaint", 4, ":W1B", "CommandSetTrim", "register 27", ":SF#"},
        DroppedWriteCase {
            "screen rate", "CALIBRATION=morvelquaint", 4, ":D0A0", "CommandSetScreenRate", ":D0A01000000#", ":SR#"},
        DroppedWriteCase {"comms frame", "", 3, ":W23", "CommandWriteComms", "register 35", ":SU#"}),
    ByCaseName());

TEST_F(MainWindowTest, YesSendsTheSameWritesAgain)
{
    writeSettings("PORT=SIMULATOR\r\nLANG_DLL=\r\n");
    simOptions.dropCommands = {QByteArrayLiteral(":W23")};
    open();
    const size_t before = commandCount();
    // Yes to the first report resends; the second report gets the default No.
    dialogs.yesTimes = 1;
    child<QPushButton>(QStringLiteral("CommandWriteComms"))->click();
    ASSERT_TRUE(pumpUntil([&] { return dialogs.questions.size() >= 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(dialogs.defaults.first()) << "trying again is the default";
    const QStringList sent = commandsFrom(before);
    // W21 and W23, with W23 unanswered, then the same pair again. The count of four shows that no
    // :SU# followed either attempt.
    ASSERT_EQ(sent.size(), 4) << sent.join(' ').toStdString();
    EXPECT_EQ(sent.mid(2), sent.mid(0, 2)) << "the same two writes, and no :SU#";
    // The second attempt is reported by the main window's write report.
    EXPECT_TRUE(dialogs.questions.last().contains(QLatin1String("Send the same writes again?")));
}

// --- questions before one-click changes ----------------------------------------------

struct AskedCase
{
    const char *name;
    const char *settings;
    int16_t page;
    const char *button;
    const char *command;
    const char *question; // how the question begins
};

void PrintTo(const AskedCase &c, std::ostream *os)
{
    *os << c.name;
}

class AskedFirstTest : public MainWindowTest, public ::testing::WithParamInterface<AskedCase>
{
};

TEST_P(AskedFirstTest, NoSendsNothingAndYesSendsTheCommand)
{
    const AskedCase &c = GetParam();
    writeSettings(QByteArray("PORT=SIMULATOR\r\nLANG_DLL=\r\n") + c.settings + "\r\n");
    open();
    if (c.page != 3) {
        clickTab(c.page);
        ASSERT_TRUE(waitIdle());
    }
    auto *button = child<QPushButton>(QString::fromLatin1(c.button));
    size_t before = commandCount();
    // The first click is answered No, and must send nothing within 200 ms.
    dialogs.questionAnswer = false;
    button->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith(QLatin1String(c.question))) << dialogs.questions[0].toStdString();
    // No is the default button for these one-click changes.
    EXPECT_FALSE(dialogs.defaults[0]) << "No is the default";
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(commandCount(), before) << "No sends nothing";

    dialogs.questionAnswer = true;
    button->click();
    ASSERT_TRUE(pumpUntil([&] { return commandCount() > before; }));
    // After Yes, the command expected for the button is the first thing sent.
    EXPECT_EQ(commandsFrom(before).first(), QLatin1String(c.command));
}

INSTANTIATE_TEST_SUITE_P(Windows, AskedFirstTest,
    ::testing::Values(
        AskedCase {"defaults", "", 3, "CommandDefauts", ":SD#", "Restore the controller's factory defaults?"},
        AskedCase {"calibrate outputs", "CALIBRATION=morvelquaint", 4, "CommandCalibrate_0", ":SC#",
            "Calibrate the analogue outputs now?"}),
    ByCaseName());
