/*
 * Drives AppSession end to end through the hooks in SessionSetup: each test writes a settings file
 * into a fresh temporary folder, starts a session whose port factory returns either the in-process
 * SimulatedPort or a recorded FakePort, then checks what the session selected, sent to the port
 * and stored back. The fixture's ports list is what the session's listPorts hook returns, so a
 * test can change it before start() or between calls to refreshPortList. Parameterised suites
 * cover how a stored PORT is resolved at start-up and how the CALIBRATION and ADVANCED values
 * unlock tabs, menus and width. The remaining tests cover language catalogues, shutDown and the
 * journal entries written by page actions.
 */
#include "app/persist.h"
#include "app/session.h"
#include "files/journal.h"
#include "sim/simulatedport.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/fakeport.h"
#include "support/qtprint.h"
#include "support/testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace { } // namespace

// A session on a settings file in a temporary folder, with the vendor file
// the build ships and ports the test lists. "SIMULATOR" opens the in-process
// controller; every other name a fake port.
class SessionTest : public ::testing::Test
{
protected:
    // Each fixture has its own QTemporaryDir, so a test that writes no settings file sees a first
    // start.
    QString settingsPath() const { return dir.filePath(QStringLiteral("kalvenor-config.ini")); }
    // Builds a new Persist on the settings path for every lookup, so the value comes from that
    // object and not from the session's own state.
    QString setting(const QString &key) const { return Persist(settingsPath()).ReadIniValue(key); }

    // The hooks are built when start() runs, so a test must change ports, locale or vendorPath
    // before calling it; listPorts captures this and reads ports at each call, so later edits to
    // the list reach refreshPortList.
    SessionSetup setup()
    {
        SessionSetup s;
        s.settingsPath = settingsPath();
        s.vendorPath = vendorPath;
        s.languageDir = dir.path();
        s.locale = locale;
        s.makePort = [this](const QString &name) -> std::unique_ptr<SerialPort> {
            // Every request is counted, the simulator's included, which is how a test proves that
            // a port object was not made again.
            ++made[name];
            if (name == QLatin1String(kSimulatorPortName))
                return std::make_unique<SimulatedPort>();
            auto port = std::make_unique<FakePort>();
            if (name == QLatin1String("ttyBUSY"))
                port->refuseOpen
                    = {PortOpenError::Busy, QStringLiteral("Serial port ttyBUSY is in use by another program.")};
            // Only fakes are recorded, as non-owning pointers into ports the session owns; a
            // second request for the same name overwrites the entry, so it always names the newest
            // object.
            fakes[name] = port.get();
            return port;
        };
        s.listPorts = [this] { return ports; };
        return s;
    }

    // make_unique builds the new session before the assignment destroys any old one, so two
    // sessions briefly coexist; tests that restart call session.reset() first.
    AppSession &start()
    {
        session = std::make_unique<AppSession>(setup());
        session->startUp();
        return *session;
    }

    // Holds the settings file, typed device paths, language catalogues and journal data for one
    // test, and is removed with the fixture.
    QTemporaryDir dir;
    // Path to the vendor file in the build's binary folder, formed by literal concatenation with
    // the KALVENOR_BIN_DIR macro.
    QString vendorPath = QStringLiteral(KALVENOR_BIN_DIR "/kalvenor-vendor.ini");
    // Passed as the system locale; an empty LANG_DLL follows it, so the default resolves to
    // English.
    QLocale locale {QLocale::English, QLocale::UnitedKingdom};
    // The order matters: selectedPort() returns an index into this list and an unusable PORT falls
    // back to the first entry, ttyUSB0.
    QList<PortEntry> ports = {{QStringLiteral("ttyUSB0"), QStringLiteral("FTDI FT232R USB UART")},
        {QStringLiteral("ttyUSB1"), QString()}, {QString::fromLatin1(kSimulatorPortName), QString()}};
    std::map<QString, int> made;
    std::map<QString, FakePort *> fakes;
    std::unique_ptr<AppSession> session;
};

// --- first start and the embedded default ---------------------------------------

TEST_F(SessionTest, FirstStartCreatesTheSettingsFileWithPortAndAnEmptyLanguage)
{
    // With only the simulator listed it is the sole choice; the file is written with CRLF line
    // ends and LANG_DLL left empty, while LanguageDll still resolves to English from the locale.
    ports = {{QString::fromLatin1(kSimulatorPortName), QString()}};
    start();
    EXPECT_EQ(fileContents(settingsPath()), QByteArray("[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=\r\n"));
    EXPECT_EQ(session->LanguageDll, QStringLiteral("RedezaZida_en"));
}

TEST_F(SessionTest, WithoutHardwareTheSimulatorIsSelectedAndIdentified)
{
    ports = {{QString::fromLatin1(kSimulatorPortName), QString()}};
    AppSession &s = start();
    EXPECT_EQ(s.selectedPort(), 0);
    EXPECT_EQ(s.nav.ActiveTab, 3);
    ASSERT_TRUE(pumpUntil([&] { return !s.nav.identityLines()[2].isEmpty(); }));

    const identity::IdentityLines &lines = s.nav.identityLines();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unique ID: ")));
    EXPECT_EQ(lines[1], QStringLiteral("Firmware Version: 1.23"));
    EXPECT_EQ(lines[2], QStringLiteral("Product Type: KALVENOR 500"));
    EXPECT_EQ(lines[3], QStringLiteral("S/N: K-1234"));
    EXPECT_EQ(lines[4], QStringLiteral("Date Code: 15/03/24"));
    EXPECT_EQ(s.nav.appid, 1);
    // Tab 1 and the comms frame appear only once the identity has been read, as the service-mode
    // test shows for an unanswered fake port.
    EXPECT_TRUE(s.nav.view().tabVisible[1]) << "the simulated controller has CO2";
    EXPECT_TRUE(s.nav.view().commsFrameVisible) << "and MODBUS";
    EXPECT_TRUE(s.portProblem().isEmpty());
}

TEST_F(SessionTest, FirstStartPicksAnAdapterOrTheSimulatorOverABuiltInPort)
{
    // The third PortEntry field is set on the adapter and the simulator only; the cases show that
    // such entries beat a built-in port on a first start, and the adapter listed before the
    // simulator wins.
    const PortEntry builtIn {QStringLiteral("ttyS0"), QString()};
    const PortEntry adapter {QStringLiteral("ttyUSB0"), QStringLiteral("FTDI FT232R USB UART"), true};
    const PortEntry simulator {QString::fromLatin1(kSimulatorPortName), QString(), true};
    const struct
    {
        const char *name;
        QList<PortEntry> list;
        const char *expected;
    } cases[] = {
        {"built-in port and simulator", {builtIn, simulator}, "SIMULATOR"},
        {"adapter, built-in port and simulator", {builtIn, adapter, simulator}, "ttyUSB0"},
        {"nothing preferred", {builtIn}, "ttyS0"},
    };
    for (const auto &c : cases) {
        // Deleting the file makes every iteration a first start; the reset at the end closes the
        // session before the next one opens.
        QFile::remove(settingsPath());
        ports = c.list;
        start();
        EXPECT_EQ(session->selectedPortName(), QLatin1String(c.expected)) << c.name;
        EXPECT_EQ(fileContents(settingsPath()), QByteArray("[default]\r\nPORT=") + c.expected + "\r\nLANG_DLL=\r\n")
            << c.name;
        session.reset();
    }
}

// --- choosing the port at start-up ---------------------------------------------

struct PortCase
{
    // Used as the test name through PrintTo and ByCaseName.
    const char *name;
    const char *settings; // file contents before the start
    const char *selected;
    // Null is never used here; an empty stored value would be "".
    const char *stored; // "PORT" afterwards
};

// Gives googletest the case name for failure messages instead of a dump of the struct's bytes.
void PrintTo(const PortCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartUpPort : public SessionTest, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(StartUpPort, SelectsAndRemembersThePort)
{
    const PortCase &c = GetParam();
    writeFile(settingsPath(), c.settings);
    AppSession &s = start();
    EXPECT_EQ(s.selectedPortName(), QString::fromLatin1(c.selected));
    EXPECT_EQ(s.link.portName(), QString::fromLatin1(c.selected));
    EXPECT_EQ(setting(QStringLiteral("PORT")), QString::fromLatin1(c.stored));
    // None of the cases selects the simulator, so the chosen port must be a fake; without the
    // ASSERT, fakes[] on a missing key would insert a null pointer and the next line would
    // dereference it.
    ASSERT_TRUE(fakes.count(QString::fromLatin1(c.selected)));
    FakePort *port = fakes[QString::fromLatin1(c.selected)];
    EXPECT_TRUE(port->isOpen());
    // Only the device page's read: a second read started with the port
    // would shift the replies of the first by one.
    EXPECT_EQ(port->written, QList<QByteArray>({":R00#"}));
}

// Traced: "COM7" is not in the list, so ttyUSB0 is opened but PORT keeps COM7; "TTYUSB1" differs
// from "ttyUSB1" only in case and likewise falls back to ttyUSB0.
INSTANTIATE_TEST_SUITE_P(Cases, StartUpPort,
    ::testing::Values(
        PortCase {"no PORT key takes the first entry", "[default]\r\nLANG_DLL=\r\n", "ttyUSB0", "ttyUSB0"},
        PortCase {"an empty PORT takes the first entry", "[default]\r\nPORT=\r\n", "ttyUSB0", "ttyUSB0"},
        PortCase {"a listed PORT is selected", "[default]\r\nPORT=ttyUSB1\r\n", "ttyUSB1", "ttyUSB1"},
        // The adapter may simply not be plugged in yet: the first entry
        // stands in, and the setting keeps the user's port.
        PortCase {"an absent PORT is stood in for by the first entry", "[default]\r\nPORT=COM7\r\n", "ttyUSB0", "COM7"},
        PortCase {"the port name is compared case-sensitively", "[default]\r\nPORT=TTYUSB1\r\n", "ttyUSB0", "TTYUSB1"}),
    ByCaseName());

TEST_F(SessionTest, ATypedDevicePathIsKeptAtTheNextStartWhileItExists)
{
    // A /dev/serial/by-id link or a pseudo-terminal is never in the list of
    // system port names; the user typed it once and expects it to stay.
    const QString typed = dir.filePath(QStringLiteral("usb-FTDI_A50285BI-if00-port0"));
    // An empty file is enough, since only the path's existence decides whether the typed name is
    // used.
    writeFile(typed, "");
    writeFile(settingsPath(), "[default]\r\nPORT=" + typed.toUtf8() + "\r\n");
    start();
    EXPECT_EQ(session->selectedPortName(), typed);
    EXPECT_EQ(setting(QStringLiteral("PORT")), typed);
    ASSERT_TRUE(fakes.count(typed));
    // openedName shows that the fake was opened with the full path, not with a shortened name.
    EXPECT_EQ(fakes[typed]->openedName, typed);
    session.reset();

    // Gone (the adapter was unplugged): the first entry stands in, as for any
    // absent port, and the setting still names the typed path.
    QFile::remove(typed);
    start();
    EXPECT_EQ(session->selectedPortName(), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(setting(QStringLiteral("PORT")), typed);
    // awaitedPort() reports the stored port that the fallback is standing in for.
    EXPECT_EQ(session->awaitedPort(), typed);
}

TEST_F(SessionTest, WithNoPortsTheLinkStaysClosed)
{
    ports.clear();
    AppSession &s = start();
    // With an empty list no index is selected, makePort is never called and PORT is written empty.
    EXPECT_EQ(s.selectedPort(), -1);
    EXPECT_FALSE(s.link.isPortOpen());
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(fileContents(settingsPath()), QByteArray("[default]\r\nPORT=\r\nLANG_DLL=\r\n"));
}

// --- the port selection handler ---------------------------------------------------

TEST_F(SessionTest, SelectingAPortRemembersItClosesTheOldOneAndReads)
{
    AppSession &s = start();
    FakePort *first = fakes[QStringLiteral("ttyUSB0")];
    // Switching stores the new name at once, opens a new fake at index 1 and sends the device
    // page's read there.
    s.selectPort(QStringLiteral("ttyUSB1"));

    EXPECT_EQ(setting(QStringLiteral("PORT")), QStringLiteral("ttyUSB1"));
    EXPECT_EQ(s.selectedPort(), 1);
    FakePort *second = fakes[QStringLiteral("ttyUSB1")];
    EXPECT_TRUE(second->isOpen());
    EXPECT_EQ(second->written, QList<QByteArray>({":R00#"}));
    EXPECT_EQ(s.link.QueueCount, 16);
    // The link now holds a different object from the first fake, so the old port is no longer in
    // use.
    EXPECT_NE(s.link.port(), static_cast<SerialPort *>(first));
}

TEST_F(SessionTest, ATypedPathIsOpenedAsItStands)
{
    AppSession &s = start();
    s.selectPort(QStringLiteral("/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"));
    // A path that matches no list entry gives index -1 but is still opened and stored exactly as
    // typed.
    EXPECT_EQ(s.selectedPort(), -1) << "not a list entry";
    EXPECT_EQ(fakes[QStringLiteral("/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0")]->openedName,
        QStringLiteral("/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"));
    EXPECT_EQ(setting(QStringLiteral("PORT")), QStringLiteral("/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"));
}

TEST_F(SessionTest, ThePortInUseKeepsItsObjectWhenChosenAgain)
{
    ports = {{QString::fromLatin1(kSimulatorPortName), QString()}};
    AppSession &s = start();
    SerialPort *simulator = s.link.port();
    s.selectPort(QString::fromLatin1(kSimulatorPortName));
    // Changing the language reruns the start-up sequence, which must also keep the current port
    // object.
    s.chooseLanguage(AppSession::kGermanDll);
    EXPECT_EQ(s.link.port(), simulator) << "the simulated controller lives in its port object";
    // A second SimulatedPort would lose the state of the simulated controller, so exactly one is
    // made.
    EXPECT_EQ(made[QString::fromLatin1(kSimulatorPortName)], 1);
}

TEST_F(SessionTest, APortThatCannotBeOpenedSaysWhy)
{
    AppSession &s = start();
    QSignalSpy problems(&s, &AppSession::portProblemChanged);
    // The fixture makes ttyBUSY refuse to open with Busy; the session passes that message on as
    // portProblem and signals the change.
    s.selectPort(QStringLiteral("ttyBUSY"));
    EXPECT_EQ(s.portProblem(), QStringLiteral("Serial port ttyBUSY is in use by another program."));
    EXPECT_GE(problems.count(), 1);
    // QueuePos of -2 is how the link shows here that the read never started on the closed port.
    EXPECT_EQ(s.link.QueuePos, -2) << "the read cannot run on a closed port";

    s.selectPort(QStringLiteral("ttyUSB1"));
    // Opening a working port clears the message again.
    EXPECT_TRUE(s.portProblem().isEmpty());
}

TEST_F(SessionTest, ASettingThatCannotBeStoredIsReported)
{
    // A regular file where the settings folder should be: no write can
    // succeed, for root either. The tool still runs on the port chosen.
    writeFile(dir.filePath(QStringLiteral("notafolder")), "x");
    // The lambda is called immediately so that only the settings path differs from the usual
    // setup; the spy is then connected before startUp, so the write failures during start-up are
    // caught.
    session = std::make_unique<AppSession>([&] {
        SessionSetup s = setup();
        s.settingsPath = dir.filePath(QStringLiteral("notafolder/kalvenor-config.ini"));
        return s;
    }());
    QSignalSpy failed(session.get(), &AppSession::settingsWriteFailed);
    session->startUp();
    ASSERT_GE(failed.count(), 1);
    // The reported text must name the path, here recognised by the notafolder component.
    EXPECT_TRUE(failed.last().at(0).toString().contains(QStringLiteral("notafolder")))
        << failed.last().at(0).toString().toStdString();

    failed.clear();
    // Each failed attempt to store a setting is reported once, while the port switch itself still
    // goes ahead.
    session->selectPort(QStringLiteral("ttyUSB1"));
    EXPECT_EQ(failed.count(), 1) << "the choice of port will not be remembered";
    EXPECT_TRUE(fakes[QStringLiteral("ttyUSB1")]->isOpen());
}

TEST_F(SessionTest, TheListFollowsPortsPluggedInAndOut)
{
    AppSession &s = start();
    QSignalSpy changed(&s, &AppSession::portListChanged);
    // An unchanged list emits nothing.
    s.refreshPortList();
    EXPECT_EQ(changed.count(), 0) << "nothing changed";

    // Prepending moves ttyUSB0 from index 0 to 1; the selection follows the name, not the index,
    // and the open link is not touched.
    ports.prepend({QStringLiteral("ttyACM0"), QStringLiteral("Arduino Uno")});
    s.refreshPortList();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s.ports().size(), 4);
    EXPECT_EQ(s.selectedPort(), 1) << "ttyUSB0 stays selected";
    EXPECT_EQ(s.link.portName(), QStringLiteral("ttyUSB0"));
}

// --- service modes ------------------------------------------------------------------

struct ModeCase
{
    const char *name;
    // The CALIBRATION and ADVANCED values written to the settings file; the remaining fields are
    // the expected outcomes.
    const char *calibration;
    const char *advanced;
    bool calibrationTab;
    bool diagnosticsTab;
    bool tools;
    bool dataLog;
    // Expected value of windowWidth().
    int width;
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServiceModeTest : public SessionTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ServiceModeTest, ShowsTheUnlockedTabsMenusAndWidth)
{
    const ModeCase &c = GetParam();
    // PORT names a fake that never answers, so only the mode-driven parts of the view change.
    writeFile(settingsPath(),
        QByteArray("[default]\r\nPORT=ttyUSB0\r\nLANG_DLL=\r\nCALIBRATION=") + c.calibration
            + "\r\nADVANCED=" + c.advanced + "\r\n");
    AppSession &s = start();
    const PageView &view = s.nav.view();
    // Tab 4 is the calibration page and tab 5 the diagnostics page.
    EXPECT_EQ(view.tabVisible[4], c.calibrationTab);
    EXPECT_EQ(view.tabVisible[5], c.diagnosticsTab);
    EXPECT_EQ(s.toolsMenuVisible(), c.tools);
    EXPECT_EQ(s.dataLogVisible(), c.dataLog);
    EXPECT_EQ(s.windowWidth(), c.width);
    // Independent of the modes: tab 0 never shows, 1 and 2 wait for the
    // device, 3 is always there; the comms frame waits for the device too.
    EXPECT_FALSE(view.tabVisible[0]);
    EXPECT_FALSE(view.tabVisible[1]);
    EXPECT_FALSE(view.tabVisible[2]);
    EXPECT_TRUE(view.tabVisible[3]);
    EXPECT_FALSE(view.commsFrameVisible);
}

// The cases show exact comparisons: case and a trailing space break a match, and each code counts
// only under its own key; the advanced code alone unlocks everything with width 941, while the
// custom vendor code shows only the tools menu.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceModeTest,
    ::testing::Values(ModeCase {"no codes", "", "", false, false, false, false, 789},
        ModeCase {"calibration code", "morvelquaint", "", true, false, true, false, 789},
        ModeCase {"calibration code in upper case", "MORVELQUAINT", "", false, false, false, false, 789},
        ModeCase {"calibration code with a trailing space", "morvelquaint ", "", false, false, false, false, 789},
        ModeCase {"advanced code", "", "tiberflauns", true, true, true, true, 941},
        ModeCase {"advanced code in upper case", "", "Tiberflauns", false, false, false, false, 789},
        ModeCase {"advanced code under CALIBRATION", "tiberflauns", "", false, false, false, false, 789},
        ModeCase {"custom vendor code", "", "glomvirek", false, false, true, false, 789},
        ModeCase {"custom vendor code under CALIBRATION", "glomvirek", "", false, false, false, false, 789},
        ModeCase {"calibration and advanced codes", "morvelquaint", "tiberflauns", true, true, true, true, 941},
        ModeCase {"calibration and custom vendor codes", "morvelquaint", "glomvirek", true, false, true, false, 789}),
    ByCaseName());

TEST_F(SessionTest, WithoutTheVendorFileNothingUnlocks)
{
    // This path is inside the temporary folder, where no vendor file exists.
    vendorPath = dir.filePath(QStringLiteral("kalvenor-vendor.ini"));
    // Empty settings must not match the empty codes an absent vendor file leaves.
    writeFile(settingsPath(), "[default]\r\nPORT=ttyUSB0\r\nCALIBRATION=\r\nADVANCED=\r\n");
    AppSession &s = start();
    EXPECT_FALSE(s.toolsMenuVisible());
    EXPECT_FALSE(s.nav.view().tabVisible[4]);
    EXPECT_EQ(s.windowWidth(), 789);
    EXPECT_FALSE(QFile::exists(vendorPath)) << "a missing vendor file must not be created";
}

TEST_F(SessionTest, AVendorFileSetsItsOwnCodes)
{
    vendorPath = dir.filePath(QStringLiteral("kalvenor-vendor.ini"));
    // Sets an empty calibration code and its own advanced code; unlike the settings file, it uses
    // LF line ends.
    writeFile(vendorPath, "[vendor]\ncalibration_code=\nadvanced_code=acme-service\n");
    writeFile(settingsPath(), "[default]\r\nPORT=ttyUSB0\r\nCALIBRATION=\r\nADVANCED=acme-service\r\n");
    AppSession &s = start();
    EXPECT_TRUE(s.modes().advanced);
    // Only ADVANCED matches; the empty calibration code does not unlock against the empty setting.
    EXPECT_FALSE(s.modes().calibration) << "an empty code never matches an empty setting";
    EXPECT_FALSE(s.modes().customVendor);
}

TEST(ServiceModes, EmptyCodesNeverMatch)
{
    // The free function can be called without a session; all inputs empty yields no mode.
    const ServiceModes modes = CheckServiceModes(QString(), QString(), VendorCodes {});
    EXPECT_FALSE(modes.calibration || modes.advanced || modes.customVendor);
}

// --- languages ---------------------------------------------------------------------

class LanguageTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // Writes a German catalogue into the folder setup() passes as languageDir: tab-separated
        // id and text on CRLF lines, in UTF-8; the two lines give the window caption text and page
        // 3's title checked below.
        writeFile(dir.filePath(QStringLiteral("RedezaZida_de.lang")),
            "101\tTouchscreen-Konfigurationsprogramm\r\n117\tGer\xC3\xA4t\r\n");
    }
};

TEST_F(LanguageTest, ChoosingDeutschChangesTheTextsAndIsRemembered)
{
    AppSession &s = start();
    EXPECT_EQ(s.pageTitle(3), QStringLiteral("Device"));
    QSignalSpy loaded(&s, &AppSession::languageLoaded);
    QSignalSpy finished(&s, &AppSession::startUpFinished);

    // One call stores LANG_DLL, loads the catalogue once and reruns the start-up sequence, which
    // returns to tab 3.
    s.chooseLanguage(AppSession::kGermanDll);

    EXPECT_EQ(setting(QStringLiteral("LANG_DLL")), QStringLiteral("RedezaZida_de"));
    EXPECT_EQ(s.LanguageDll, QStringLiteral("RedezaZida_de"));
    EXPECT_EQ(s.pageTitle(3), QStringLiteral("Ger\u00e4t"));
    // Page 5 is not in the catalogue, yet its title still comes out German.
    EXPECT_EQ(s.pageTitle(5), QStringLiteral("Diagnose")) << "a fixed caption, German from the added texts";
    EXPECT_EQ(s.windowCaption(), QStringLiteral("Touchscreen-Konfigurationsprogramm - BRENMARK ZOZODUVODUVO"));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(finished.count(), 1) << "the start-up sequence runs again";
    EXPECT_EQ(s.nav.ActiveTab, 3);

    // The restart reads the stored LANG_DLL and loads German again.
    session.reset();
    AppSession &again = start();
    EXPECT_EQ(again.pageTitle(3), QStringLiteral("Ger\u00e4t"));
}

TEST_F(LanguageTest, AnEmptyChoiceFollowsTheSystemLanguageAndStaysEmpty)
{
    // With a German locale and an empty LANG_DLL the German catalogue is used, but the setting is
    // not filled in.
    locale = QLocale(QLocale::German, QLocale::Germany);
    AppSession &s = start();
    EXPECT_EQ(s.LanguageDll, QStringLiteral("RedezaZida_de"));
    EXPECT_EQ(s.pageTitle(3), QStringLiteral("Ger\u00e4t"));
    EXPECT_EQ(setting(QStringLiteral("LANG_DLL")), QString());
    EXPECT_TRUE(fileContents(settingsPath()).contains("LANG_DLL=\r\n"));
}

TEST_F(LanguageTest, ChoosingTheLanguageInUseWritesNothing)
{
    writeFile(settingsPath(), "[default]\r\nPORT=ttyUSB0\r\nLANG_DLL=RedezaZida_en\r\n");
    AppSession &s = start();
    const QByteArray before = fileContents(settingsPath());
    QSignalSpy finished(&s, &AppSession::startUpFinished);
    // The file stays byte for byte the same, yet start-up still runs once more.
    s.chooseLanguage(AppSession::kEnglishDll);
    EXPECT_EQ(fileContents(settingsPath()), before);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(LanguageTest, AMissingCatalogueFallsBackToEnglish)
{
    // No RedezaZida_fr catalogue exists in the folder, so every text comes out English.
    writeFile(settingsPath(), "[default]\r\nPORT=ttyUSB0\r\nLANG_DLL=RedezaZida_fr\r\n");
    AppSession &s = start();
    EXPECT_EQ(s.pageTitle(1), QStringLiteral("CO2 Sensor"));
    EXPECT_EQ(s.pageTitle(2), QStringLiteral("Alarms/Display/Comms"));
    EXPECT_EQ(s.pageTitle(4), QStringLiteral("Calibration"));
    EXPECT_EQ(s.windowCaption(), QStringLiteral("Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO"));
}

// --- closing ---------------------------------------------------------------------------

TEST_F(SessionTest, ClosingLeavesCo2PassThroughAndClosesThePort)
{
    AppSession &s = start();
    FakePort *port = fakes[QStringLiteral("ttyUSB0")];
    ASSERT_TRUE(port->isOpen());
    // Clearing the start-up read leaves only what shutDown sends.
    port->written.clear();
    s.shutDown();
    // The leave rescues a controller an earlier run left in the pass-through.
    EXPECT_EQ(port->written, (QList<QByteArray> {"K 1\r\n", "!"})) << "also when pass-through never started";
    // The port is closed after the two leave messages are written.
    EXPECT_FALSE(port->isOpen());
}

// --- the journal ------------------------------------------------------------------

// The pages' writes reach the journal from the session, with the identity the
// main "Read" found; the window and any other front end share it.
TEST_F(SessionTest, PageWritesAreJournaledWithTheControllersIdentity)
{
    const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
    // The journal's folder is taken from XDG_DATA_HOME, so it is pointed into the temporary folder
    // before the Journal is built.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    const Journal journal;
    ports = {{QString::fromLatin1(kSimulatorPortName), QString()}};
    AppSession &s = start();
    // Waiting for the serial number and an idle link ensures that the identity is known and that
    // the writes do not queue behind the start-up read.
    ASSERT_TRUE(pumpUntil([&] { return !s.nav.identityLines()[3].isEmpty() && s.link.isIdle(); }));

    s.nav.CommandDefauts_Click();
    // Each write is awaited on its own, so the entries appear in a known order.
    ASSERT_TRUE(pumpUntil([&] { return journal.read().entries.size() == 1; }));
    s.nav.CommandWriteComms_Click(s.nav.commsFields());
    ASSERT_TRUE(pumpUntil([&] { return journal.read().entries.size() == 2; }));
    // Restored before the checks, which only read entries already fetched.
    qputenv("XDG_DATA_HOME", dataHomeBefore);

    const QList<JournalEntry> entries = journal.read().entries;
    const struct
    {
        const char *job;
        QList<int> registers;
    } expected[] = {{"defaults", {}}, {"comms write", {0x21, 0x23}}};
    for (int i = 0; i < 2; ++i) {
        const JournalEntry &e = entries[i];
        EXPECT_EQ(e.job, QLatin1String(expected[i].job));
        EXPECT_EQ(e.registers, expected[i].registers) << expected[i].job;
        EXPECT_EQ(e.outcome, JournalEntry::Outcome::Ok) << e.message.toStdString();
        EXPECT_EQ(e.serial, QStringLiteral("K-1234"));
        EXPECT_EQ(e.firmware, QStringLiteral("1.23"));
        // The port recorded is the one the link used, here the simulator's name.
        EXPECT_EQ(e.port, QString::fromLatin1(kSimulatorPortName));
        EXPECT_FALSE(e.product.isEmpty());
    }
}
