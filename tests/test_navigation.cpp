/*
 * Drives Navigation against a DeviceLink on a fake port from LinkFixture. CannedReplies answers
 * each sent command from a table keyed by its exact text, and commands with no entry time out. The
 * tests check which commands each page selection queues, and how the device page turns identity,
 * feature and comms registers into view state. They also check that a page change abandons a
 * running sequence, and how the comms frame is packed into writes of registers 21 and 23 followed
 * by ":SU#".
 */
#include "app/stringtable.h"
#include "device/bulkroutines.h"
#include "device/navigation.h"
#include "link/devicelink.h"
#include "support/cannedreplies.h"
#include "support/casename.h"
#include "support/linkfixture.h"
#include "support/qtprint.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A KALVENOR 500 with MODBUS, BACNET and CO2 (register 01 = 1000000E,
// application 1), bus address 245, baud item 2, parity item 1, stop item 0,
// device id 12345.
QHash<QByteArray, QByteArray> identityReplies()
{
    // Register bytes in a reply come least significant first. For example, "F5020100" is address
    // 0xF5 = 245, then baud 2, parity 1 and stop 0, and register 23's "39300000" is 0x3039 =
    // 12345.
    return {
        {":R00#", "!R0000000000#"},
        {":R01#", "!R010E000010#"},
        {":U00#", "!U00ABCDEF01#"},
        {":U01#", "!U0112345678#"},
        {":U02#", "!U0200000000#"},
        {":U03#", "!U039ABCDEF0#"},
        {":U04#", "!U047B000000#"},
        {":R02#", "!R02070C1500#"},
        {":R21#", "!R21F5020100#"},
        {":R23#", "!R2339300000#"},
        {":R0D#", "!R0D51415635#"},
        {":R0E#", "!R0E30000000#"},
        {":R0F#", "!R0F00000000#"},
        {":R03#", "!R0323010041#"},
    };
}

} // namespace

class NavigationTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        // The fixture's own setup must succeed before its link is wired to the page code.
        ASSERT_NO_FATAL_FAILURE(LinkFixture::SetUp());
        // Navigation fills a page only when the link reports that a queue has finished, so without
        // this connection no page would ever fill.
        QObject::connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
        controller.replies = identityReplies();
    }

    Navigation nav {link, stringtable::BuiltInText};
    CannedReplies controller;
};

// --- the device page --------------------------------------------------------

TEST_F(NavigationTest, DevicePageReadsTheIdentityAndFillsThePage)
{
    // Tab 3 is the device page. Its frame shows at once, before any reply arrives.
    nav.NavTab1_Click(3);
    EXPECT_EQ(nav.ActiveTab, 3);
    EXPECT_TRUE(nav.view().frameVisible[PageView::FrameLiveView]);
    controller.run(link, *fake);

    // Fifteen commands in this order, with register 01 read twice: once near the start and again
    // after registers 21 and 23.
    EXPECT_EQ(sent(),
        QStringList({":R00#", ":R01#", ":U00#", ":U01#", ":U02#", ":U03#", ":U04#", ":R02#", ":R21#", ":R23#", ":R01#",
            ":R0D#", ":R0E#", ":R0F#", ":R03#"}));
    // -1 marks a sequence that ran to its end; a timed-out one ends at -2 (see the timeout test).
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.progress.label(), QStringLiteral("100%"));

    const identity::IdentityLines &lines = nav.identityLines();
    // The unique ID joins the four U00–U03 values in hex, separated by dashes.
    EXPECT_EQ(lines[0], QStringLiteral("Unique ID: ABCDEF01-12345678-00000000-9ABCDEF0"));
    EXPECT_EQ(lines[1], QStringLiteral("Firmware Version: 1.23"));
    EXPECT_EQ(lines[2], QStringLiteral("Product Type: KALVENOR 500"));
    EXPECT_EQ(lines[3], QStringLiteral("S/N: A-291"));
    // The R02 bytes 07, 0C and 15 read as 7, 12 and 21.
    EXPECT_EQ(lines[4], QStringLiteral("Date Code: 07/12/21"));

    // The application number comes from the top four bits of register 01: 0x1000000E gives 1.
    EXPECT_EQ(nav.appid, 1);
    EXPECT_TRUE(nav.view().tabVisible[1]) << "CO2 feature shows the CO2 tab";
    EXPECT_FALSE(nav.view().tabVisible[2]) << "the device page never shows tab 2";
    EXPECT_TRUE(nav.view().commsFrameVisible);
    const CommsFields &comms = nav.commsFields();
    EXPECT_EQ(comms.address, QStringLiteral("245"));
    EXPECT_EQ(comms.baudIndex, 2);
    EXPECT_EQ(comms.parityIndex, 1);
    EXPECT_EQ(comms.stopBitsIndex, 0);
    EXPECT_EQ(comms.deviceId, QStringLiteral("12345"));
    EXPECT_TRUE(comms.deviceIdVisible);
}

// One controller variant: its register 01 reply and the tabs, frames and application number the
// device page should then show.
struct FeatureCase
{
    const char *name;
    const char *register01Reply;
    bool co2Tab;
    bool commsFrame;
    bool deviceIdField;
    int appid;
};

void PrintTo(const FeatureCase &c, std::ostream *os)
{
    *os << c.name;
}

class DevicePageFeatures : public NavigationTest, public ::testing::WithParamInterface<FeatureCase>
{
};

TEST_P(DevicePageFeatures, ShowWhatTheControllerHas)
{
    const FeatureCase &c = GetParam();
    controller.replies[":R01#"] = c.register01Reply;
    // The comms frame starts out visible, so the cases without a field bus prove that the device
    // page hides it.
    nav.setCommsFrameVisible(true); // left over from an earlier controller
    nav.NavTab1_Click(3);
    controller.run(link, *fake);

    EXPECT_EQ(nav.view().tabVisible[1], c.co2Tab);
    EXPECT_EQ(nav.view().commsFrameVisible, c.commsFrame);
    if (c.commsFrame) {
        // The device-id field is checked only when the frame shows; in these cases only BACNET
        // shows it.
        EXPECT_EQ(nav.commsFields().deviceIdVisible, c.deviceIdField);
    }
    EXPECT_EQ(nav.appid, c.appid);
}

// In the low byte of register 01, 02 is MODBUS, 04 is BACNET and 08 is CO2, and the top nibble is
// the application. For example, "0200000030" is 0x30000002, which gives MODBUS with application 3.
INSTANTIATE_TEST_SUITE_P(Cases, DevicePageFeatures,
    ::testing::Values(FeatureCase {"no features, application 0", "!R0100000000#", false, false, false, 0},
        FeatureCase {"MODBUS only", "!R0102000030#", false, true, false, 3},
        FeatureCase {"BACNET only", "!R0104000020#", false, true, true, 2},
        FeatureCase {"CO2 without field bus", "!R01080000F0#", true, false, false, 15}),
    ByCaseName());

TEST_F(NavigationTest, DeviceIdZeroShowsTheAutoText)
{
    // A device id of 0 is shown as the text "0 = Auto" rather than a bare number.
    controller.replies[":R23#"] = "!R2300000000#";
    nav.NavTab1_Click(3);
    controller.run(link, *fake);
    EXPECT_EQ(nav.commsFields().deviceId, QStringLiteral("0 = Auto"));
}

TEST_F(NavigationTest, ATimedOutReadLeavesThePageAsItWas)
{
    // Only the final command fails. Even so, no identity is published and appid keeps its starting
    // -1, so a failed sequence changes nothing on the page.
    controller.replies.remove(":R03#"); // the last command gets no reply
    QSignalSpy identity(&nav, &Navigation::identityChanged);
    nav.NavTab1_Click(3);
    controller.run(link, *fake);
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(identity.count(), 0);
    EXPECT_EQ(nav.appid, -1);
}

// --- other pages --------------------------------------------------------------

TEST_F(NavigationTest, DisplayPagePressesReadAndShowsItselfWhenDone)
{
    // The display page sends only R00 at first, and shows its tab and frame only once its sequence
    // completes.
    nav.NavTab1_Click(2);
    EXPECT_EQ(nav.ActiveTab, 2);
    EXPECT_EQ(sent(), QStringList({":R00#"}));
    controller.run(link, *fake);
    EXPECT_TRUE(nav.view().tabVisible[2]);
    EXPECT_TRUE(nav.view().frameVisible[PageView::FrameDisplay]);
    EXPECT_FALSE(nav.view().frameVisible[PageView::FrameCO2]);
    EXPECT_EQ(nav.commsFields().address, QStringLiteral("245"));
}

TEST_F(NavigationTest, ASequenceEndingBeforeAnyPageShowsTabTwoAndFillsTheCommsFrame)
{
    // A read started with no page selected (ActiveTab 0) still shows tab 2 and fills the comms
    // fields when it ends, but shows no page frame.
    nav.mainRead();
    controller.run(link, *fake);
    EXPECT_EQ(nav.ActiveTab, 0);
    EXPECT_TRUE(nav.view().tabVisible[2]);
    EXPECT_FALSE(nav.view().frameVisible[PageView::FrameDisplay]);
    EXPECT_EQ(nav.commsFields().deviceId, QStringLiteral("12345"));
}

TEST_F(NavigationTest, OnlyOnePageFrameIsShownAtATime)
{
    // Index 0 has no page, so kFrameCount stands for "no frame". Every other tab maps to exactly
    // one frame.
    const std::array<PageView::Frame, 6> frameOfTab = {PageView::kFrameCount, PageView::FrameCO2,
        PageView::FrameDisplay, PageView::FrameLiveView, PageView::FrameCal, PageView::FrameDiag};
    // The tabs are visited in a mixed order so that each switch has to hide the previous page's
    // frame.
    for (int16_t k : {5, 1, 4, 2, 3}) {
        nav.NavTab1_Click(k);
        for (int f = 0; f < PageView::kFrameCount; ++f)
            EXPECT_EQ(nav.view().frameVisible[f], f == frameOfTab[k]) << "tab " << k << " frame " << f;
    }
}

TEST_F(NavigationTest, LeavingTheCo2PageStopsPassThroughOnce)
{
    int enters = 0;
    int leaves = 0;
    PageHooks hooks;
    hooks.co2Enter = [&] { ++enters; };
    hooks.co2Leave = [&] { ++leaves; };
    nav.setHooks(hooks);

    // The enter hook runs on every selection of the CO2 page. The leave hook runs only on the
    // switch away from it, not on the later switch from 3 to 4.
    nav.NavTab1_Click(1);
    nav.NavTab1_Click(1);
    EXPECT_EQ(enters, 2) << "selecting the CO2 page again starts the mode again";
    EXPECT_EQ(leaves, 0);
    nav.NavTab1_Click(3);
    nav.NavTab1_Click(4);
    EXPECT_EQ(leaves, 1);
}

TEST_F(NavigationTest, CalibrationAndDiagnosticsPagesRunTheirOwnReadAndFill)
{
    int calReads = 0, calFills = 0, diagReads = 0, diagFills = 0;
    PageHooks hooks;
    hooks.calibrationRead = [&] {
        ++calReads;
        // The read hook loads its own queue; the fill hook is expected to run once that queue
        // completes.
        link.loadQueue({QStringLiteral(":R10#")}, 1);
    };
    hooks.calibrationFill = [&] { ++calFills; };
    hooks.diagnosticsRead = [&] {
        ++diagReads;
        link.loadQueue({QStringLiteral(":R18#")}, 1);
    };
    hooks.diagnosticsFill = [&] { ++diagFills; };
    nav.setHooks(hooks);
    controller.replies[":R10#"] = "!R1000000000#";
    controller.replies[":R18#"] = "!R1800000000#";

    nav.NavTab1_Click(4);
    controller.run(link, *fake);
    nav.NavTab1_Click(5);
    controller.run(link, *fake);
    // Each page runs its own read and its own fill exactly once, and neither page triggers the
    // other's hooks.
    EXPECT_EQ((std::array {calReads, calFills, diagReads, diagFills}), (std::array {1, 1, 1, 1}));
}

// --- abandoning a sequence ---------------------------------------------------

TEST_F(NavigationTest, SelectingAPageDuringALongReadAbandonsIt)
{
    // The bulk read sends one command at a time. Ten replies move QueuePos to 10, for example i =
    // 9 gives "!R0900000000#".
    ReadAllRam(link);
    for (int i = 0; i < 10; ++i)
        fake->receive(QByteArray("!R") + QByteArray::number(i, 16).rightJustified(2, '0').toUpper() + "00000000#");
    ASSERT_EQ(link.QueuePos, 10);
    const qsizetype sent = fake->written.size();

    // With no hooks set, tab 4 starts no read. It only abandons the running queue and resets the
    // progress to 0.
    nav.NavTab1_Click(4); // no read of its own yet
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.progress.label(), QStringLiteral("0%"));
    EXPECT_EQ(link.progress.barFraction(), 0.0);

    // The reply to the command in flight is still decoded but sends nothing.
    fake->receive("!R0A00000000#");
    // Ticks let any timers run, so a late resend or next command would show up as a written frame.
    for (int i = 0; i < 20; ++i)
        link.tick();
    EXPECT_EQ(fake->written.size(), sent);
    EXPECT_EQ(link.QueuePos, -1);
}

TEST_F(NavigationTest, TheNewPageReadReplacesTheAbandonedOne)
{
    ReadAllRam(link);
    fake->receive("!R0000000000#");
    // The device page's read replaces the abandoned bulk read and starts from its first command.
    nav.NavTab1_Click(3);
    EXPECT_EQ(fake->written.last(), QByteArray(":R00#"));
    EXPECT_EQ(link.QueuePos, 0);
    // QueueCount is one more than the commands sent. Here 15 commands give 16, just as the three
    // comms-write commands give 4 with an empty fourth entry.
    EXPECT_EQ(link.QueueCount, 16);
}

// --- the comms frame ----------------------------------------------------------

struct CommsCase
{
    const char *name;
    const char *address;
    int baud;
    const char *deviceId;
    bool bacnet;
    const char *write21;
    const char *write23;
};

void PrintTo(const CommsCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommsWrite : public NavigationTest, public ::testing::WithParamInterface<CommsCase>
{
};

// Registers before the edit: 21 = address 10, baud item 2, parity item 1,
// stop item 0 (0001020A); 23 = 12345 (00003039).
TEST_P(CommsWrite, QueuesTheTwoRegistersAndApply)
{
    const CommsCase &c = GetParam();
    // 0x10000004 has the BACNET bit, so register 23 is written from the frame; 0x10000002 (MODBUS
    // only) leaves it at its old value.
    link.tables.RRecord[0x01] = c.bacnet ? 0x10000004 : 0x10000002;
    link.tables.RRecord[0x21] = 0x0001020A;
    link.tables.RRecord[0x23] = 0x00003039;
    // Copies the read register values into the table that the write starts from.
    link.tables.copyRecordToTable();

    CommsFields frame;
    frame.address = QString::fromLatin1(c.address);
    frame.baudIndex = c.baud;
    frame.parityIndex = 1;
    frame.stopBitsIndex = 0;
    frame.deviceId = QString::fromLatin1(c.deviceId);
    // The click queues both register writes and ":SU#", and sends the first command at once.
    nav.CommandWriteComms_Click(frame);

    EXPECT_EQ(link.CmdQueue[0], QString::fromLatin1(c.write21));
    EXPECT_EQ(link.CmdQueue[1], QString::fromLatin1(c.write23));
    EXPECT_EQ(link.CmdQueue[2], QStringLiteral(":SU#"));
    EXPECT_TRUE(link.CmdQueue[3].isEmpty());
    EXPECT_EQ(link.QueueCount, 4);
    EXPECT_EQ(sent(), QStringList({QString::fromLatin1(c.write21)}));
}

// Register 21 is written as address, baud, parity and stop bytes, least significant first.
// Addresses 0–247 are accepted after rounding half to even, and anything else keeps the old 0x0A.
// Device ids up to 4194303 (0x3FFFFF, shown as "FFFF3F00") are accepted, and out-of-range or
// non-numeric ids keep the old 12345.
INSTANTIATE_TEST_SUITE_P(Cases, CommsWrite,
    ::testing::Values(CommsCase {"address 246", "246", 2, "12345", true, ":W21F6020100#", ":W2339300000#"},
        CommsCase {"address 247 is the highest", "247", 2, "12345", true, ":W21F7020100#", ":W2339300000#"},
        CommsCase {"address 0", "0", 2, "12345", true, ":W2100020100#", ":W2339300000#"},
        CommsCase {"address 248 is refused", "248", 2, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"address -1 is refused", "-1", 2, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"247.5 rounds to 248 and is refused", "247.5", 2, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"246.5 rounds to even 246", "246.5", 2, "12345", true, ":W21F6020100#", ":W2339300000#"},
        CommsCase {"245.5 rounds to even 246", "245.5", 2, "12345", true, ":W21F6020100#", ":W2339300000#"},
        CommsCase {"an address that is not a number", "abc", 2, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"an empty address", "", 2, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"another baud rate", "10", 4, "12345", true, ":W210A040100#", ":W2339300000#"},
        CommsCase {
            "no baud rate selected keeps the old one", "10", -1, "12345", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"device id 4194303 is accepted", "10", 2, "4194303", true, ":W210A020100#", ":W23FFFF3F00#"},
        CommsCase {"device id 4194304 is refused", "10", 2, "4194304", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"device id -1 is refused", "10", 2, "-1", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"device id 0", "10", 2, "0", true, ":W210A020100#", ":W2300000000#"},
        CommsCase {"the auto text keeps the device id", "10", 2, "0 = Auto", true, ":W210A020100#", ":W2339300000#"},
        CommsCase {"device id 100.5 rounds to even 100", "10", 2, "100.5", true, ":W210A020100#", ":W2364000000#"},
        CommsCase {"without BACNET register 23 is untouched", "10", 2, "77", false, ":W210A020100#", ":W2339300000#"}),
    ByCaseName());

TEST_F(NavigationTest, CommsWriteRunsToTheApplyCommand)
{
    // Each write is answered with its echo, so the whole sequence runs to ":SU#".
    controller.replies = {{":W2100000000#", "!W2100000000#"}, {":W2300000000#", "!W2300000000#"}, {":SU#", "!SU#"}};
    link.tables.RRecord[0x01] = 0x10000004;
    // The fields are, in order: address, baud, parity, stop, device id, and whether the device-id
    // field is visible.
    CommsFields frame {QStringLiteral("0"), 0, 0, 0, QStringLiteral("0"), true};
    nav.CommandWriteComms_Click(frame);
    controller.run(link, *fake);
    EXPECT_EQ(sent(), QStringList({":W2100000000#", ":W2300000000#", ":SU#"}));
    EXPECT_EQ(link.QueuePos, -1);
}

// The general buttons send one command each, without loading the queue.
TEST_F(NavigationTest, ServiceButtonsSendTheirOneCommand)
{
    const struct
    {
        const char *name;
        void (Navigation::*click)();
        const char *command;
    } cases[] = {
        {"Defaults", &Navigation::CommandDefauts_Click, ":SD#"},
        {"Reset", &Navigation::CommandReset_Click, ":SR#"},
        {"Service Pin", &Navigation::CmdServicePin1_Click, ":SB#"},
    };
    for (const auto &c : cases) {
        // Clearing the port's record makes sent() show only this button's command.
        fake->written.clear();
        (nav.*c.click)();
        EXPECT_EQ(sent(), QStringList {QString::fromLatin1(c.command)}) << c.name;
        // The command goes straight to the port, so the link's queue never starts running.
        EXPECT_FALSE(link.isRunning()) << c.name;
    }
}

TEST_F(NavigationTest, AnUnknownListItemSurvivesShowAndWrite)
{
    // Baud item 7 is not in the list: nothing is selected, and writing the
    // frame back must not turn it into 9600.
    link.tables.RRecord[0x21] = 0x0001070A;
    // The frame is filled from register 21, whose baud byte 07 matches no list item.
    nav.ShowCommsSettings();
    EXPECT_EQ(nav.commsFields().baudIndex, -1);
    nav.CommandWriteComms_Click(nav.commsFields());
    // With baudIndex -1, the old baud byte 07 is written back unchanged.
    EXPECT_EQ(link.CmdQueue[0], QStringLiteral(":W210A070100#"));
}

TEST_F(NavigationTest, MainWritePutsTheCommsFrameIntoTheTableFirst)
{
    // Register 22 has been read, so the configuration write sends it back.
    controller.replies.insert(":R22#", "!R2201000000#");
    link.loadQueue({QStringLiteral(":R22#")}, 2);
    controller.run(link, *fake);
    link.tables.RRecord[0x21] = 0x0001020A;
    CommsFields frame {QStringLiteral("200"), 3, 2, 1, QString(), false};
    nav.mainWrite(frame);
    // The frame is packed into the table before the write: address 200 = 0xC8, baud 3, parity 2
    // and stop 1 give 0x010203C8.
    EXPECT_EQ(link.tables.RTable[0x21], 0x010203C8);
    EXPECT_EQ(link.CmdQueue[0], QStringLiteral(":W2201000000#")) << "device type 0 starts at register 22";
    EXPECT_EQ(link.QueuePos, 0);
}
