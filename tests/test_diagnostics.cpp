/*
 * Tests for the diagnostics page, run against canned replies on a fake port or against a simulated
 * controller. They check the commands each button and poll sends, the values decoded into the view
 * and product-configuration fields, and the rule that "Write" needs a complete, current read. They
 * also check the one-shot debug commands and the rows written to the sensor data log.
 * DiagnosticsTest answers commands from a hash that tests edit before readPage, and step()
 * advances a running poll one command or one tick at a time. PollLoopTest instead runs the link's
 * own timer against SimulatedPort and waits with pumpUntil. Every test reads the page first, so
 * the tables hold a full read before a poll or write starts.
 */
#include "app/stringtable.h"
#include "device/diagnostics.h"
#include "device/navigation.h"
#include "device/sensordatalog.h"
#include "link/devicelink.h"
#include "sim/simulatedport.h"
#include "support/cannedreplies.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/linkfixture.h"
#include "support/pagefixture.h"
#include "support/qtprint.h"
#include "support/testfiles.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A SAM4S2B (version 1) controller after a software reset: MODBUS and
// BACNET, application 1, vendor id 7, vendor "BRENA", product "QAV50",
// touch limits X -1..3900 and Y 180..3850, SPI rate 2, debug flags PSU and
// Clear.
QHash<QByteArray, QByteArray> diagnosticsReplies()
{
    // Keys are the exact command bytes written, so lookups in step() and controller.run only match
    // a command byte for byte.
    QHash<QByteArray, QByteArray> r {
        {":D01#", "!D01FF070000#"},
        {":D02#", "!D0214000000#"},
        {":D03#", "!D0381000000#"},
        {":S#", "!S00030000#"},
        {":R01#", "!R0106000010#"},
        {":R02#", "!R020F031800#"},
        {":R03#", "!R03D204004B#"},
        {":R04#", "!R0407000000#"},
        {":R05#", "!R054252454E#"},
        {":R06#", "!R0641000000#"},
        {":R0D#", "!R0D51415635#"},
        {":R0E#", "!R0E30000000#"},
        {":R0F#", "!R0F00000000#"},
        {":R18#", "!R18FFFF3C0F#"},
        {":R19#", "!R19B4000A0F#"},
        {":R25#", "!R2500000000#"},
        {":R2E#", "!R2E00000000#"},
        {":U05#", "!U05E1079B28#"},
        {":D0A#", "!D0A02000000#"},
    };
    // Registers 07 to 0C answer with zero data words. A test can remove one entry, such as
    // ":R07#", to leave that register unanswered.
    for (const char *reg : {"07", "08", "09", "0A", "0B", "0C"})
        r.insert(QByteArray(":R") + reg + "#", QByteArray("!R") + reg + "00000000#");
    return r;
}

} // namespace

// Page fixture whose page, link, nav, fake and controller members come from PageFixture; this
// class only installs the diagnostics replies and adds manual stepping.
class DiagnosticsTest : public PageFixture<DiagnosticsPage>
{
protected:
    void SetUp() override
    {
        // Wrapping the base SetUp stops here if it failed, so replies are never installed on a
        // half-built fixture.
        ASSERT_NO_FATAL_FAILURE(PageFixture::SetUp());
        // The whole table is replaced; individual tests then add, overwrite or remove entries
        // before calling readPage().
        controller.replies = diagnosticsReplies();
    }

    // Answers the command last written, if it has a reply, and ticks
    // otherwise: one step of a poll that never ends by itself.
    void step()
    {
        // m_answered is the count of written commands already handled; a larger count means a new
        // command is waiting.
        if (fake->written.size() > m_answered) {
            m_answered = fake->written.size();
            // Only the newest command is looked up, and a command with no entry gets no reply,
            // which lets the link time out on later ticks.
            if (const auto reply = controller.replies.constFind(fake->written.last());
                reply != controller.replies.constEnd())
                fake->receive(*reply);
        } else {
            // With nothing new written, the link's timer is advanced so it can send its next
            // command or count towards a time-out.
            link.tick();
        }
    }
    void readPage()
    {
        // Selecting tab 5 loads the page's read sequence, and controller.run answers it until it
        // ends.
        nav.NavTab1_Click(5);
        controller.run(link, *fake);
        // Marks the whole read as answered, so step() reacts only to commands written after it.
        m_answered = fake->written.size();
    }

    qsizetype m_answered = 0;
};

TEST_F(DiagnosticsTest, ReadSendsTheTwentyFiveCommandsAndFillsThePage)
{
    readPage();
    // The read is exactly these 25 commands in this order; adding a register to the page changes
    // this list and QueueCount.
    EXPECT_EQ(sent(),
        QStringList({":D01#", ":D02#", ":D03#", ":S#", ":R01#", ":R02#", ":R03#", ":R04#", ":R05#", ":R06#", ":R07#",
            ":R08#", ":R09#", ":R0A#", ":R0B#", ":R0C#", ":R0D#", ":R0E#", ":R0F#", ":R18#", ":R19#", ":R25#", ":R2E#",
            ":U05#", ":D0A#"}));
    EXPECT_EQ(link.QueueCount, 25);

    const DiagnosticsView &v = page.view();
    EXPECT_EQ(v.LabelResetCause, QStringLiteral("Software Reset"));
    // The chip word lists the bytes of the ":U05#" reply in reverse order: E1 07 9B 28 reads as
    // 289B07E1.
    EXPECT_EQ(v.chipWord, QStringLiteral("289B07E1"));
    EXPECT_EQ(v.processor, QStringLiteral("SAM4S2B"));
    EXPECT_EQ(v.TextSpi, QStringLiteral("2"));
    EXPECT_EQ(v.Text2, (std::array<QString, 4> {"-1", "3900", "180", "3850"}));

    const ProductConfigFields &f = page.productConfig();
    // Profiles 1 and 2 are ticked and profile 0 is not.
    EXPECT_TRUE(f.CheckProfile[1] && f.CheckProfile[2] && !f.CheckProfile[0]);
    EXPECT_EQ(f.ComboApp, 1);
    EXPECT_EQ(f.TextVendor, QStringLiteral("7"));
    EXPECT_EQ(f.TextVendorName, QStringLiteral("BRENA"));
    EXPECT_EQ(f.TextProduct, QStringLiteral("QAV50"));

    const debugtools::Flags &flags = page.debugFlags();
    EXPECT_TRUE(flags[0] && flags[7]);
    // Counting the set flags proves that no bit other than 0 and 7 was decoded as ticked.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 2);
    // A read that completed with every register answered enables the product "Write".
    EXPECT_TRUE(page.productWriteEnabled());
}

// One reset-cause case: the name gives the test's name through ByCaseName, status is the ":S#"
// reply to install, and label is the text expected afterwards.
struct CauseCase
{
    const char *name;
    const char *status;
    const char *label;
};

class ResetCause : public DiagnosticsTest, public ::testing::WithParamInterface<CauseCase>
{
};

// An unknown cause leaves the label as the previous read put it.
TEST_P(ResetCause, LabelFollowsBits8To15)
{
    readPage();
    // The first read sets the label to the software-reset baseline, so the cause-5 case can show
    // that an unknown cause leaves it untouched.
    ASSERT_EQ(page.view().LabelResetCause, QStringLiteral("Software Reset"));
    // Only the status reply changes between the two reads; every other register answers as before.
    controller.replies[":S#"] = GetParam().status;
    readPage();
    EXPECT_EQ(page.view().LabelResetCause, QLatin1String(GetParam().label));
}

// Causes 0 to 4 map to their labels, cause 5 keeps the previous label, and the last case sets bits
// outside 8 to 15 and still reads as power-up.
INSTANTIATE_TEST_SUITE_P(Diagnostics, ResetCause,
    ::testing::Values(CauseCase {"power up", "!S00000000#", "Power-up"},
        CauseCase {"backup", "!S00010000#", "Return from Backup mode"},
        CauseCase {"watchdog", "!S00020000#", "Watchdog fault"},
        CauseCase {"software", "!S00030000#", "Software Reset"},
        CauseCase {"user", "!S00040000#", "User Reset (NRST taken low)"},
        CauseCase {"cause 5 keeps the label", "!S00050000#", "Software Reset"},
        CauseCase {"other bits ignored", "!SFF00FFFF#", "Power-up"}),
    ByCaseName {});

// --- the converter poll ------------------------------------------------------------

TEST_F(DiagnosticsTest, TickingAndClearingConverterPollResetsMinAndMax)
{
    readPage();
    // Channel 0 is polled by default, so only ":A00#" needs a reply here.
    controller.replies[":A00#"] = "!A0000080000#"; // 2048
    page.CheckPollA2D_Click(true);
    EXPECT_EQ(page.A2DMin, 0) << "the first step shows the count the table held: 0";
    EXPECT_EQ(page.A2DMax, 0);
    // Steps alternate between answering the newly written converter command and ticking the link
    // so the poll writes it again.
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(page.A2DMin, 0);
    // The minimum stays 0 because the step run by the click showed 0, while the answered sample
    // 2048 raised the maximum.
    EXPECT_EQ(page.A2DMax, 2048);
    EXPECT_EQ(page.analogView().text.volts, QStringLiteral("1.5004 V"));
    EXPECT_EQ(page.analogView().text.ohms, QStringLiteral("10,005"));

    page.CheckPollA2D_Click(false);
    EXPECT_EQ(page.A2DMin, 2048) << "reset to 4096 and 0, then the step with 2048";
    EXPECT_EQ(page.A2DMax, 2048);
    page.CheckPollA2D_Click(true);
    EXPECT_EQ(page.A2DMin, 2048);
    // Command7 resets the extremes to 4096 and 0. The first sample after that replaces both, since
    // 4096 is above the largest count 4095 and 0 is at or below any count.
    page.Command7_Click();
    EXPECT_EQ(page.A2DMin, 4096);
    EXPECT_EQ(page.A2DMax, 0);
}

TEST_F(DiagnosticsTest, ChosenChannelIsPolled)
{
    readPage();
    // Register 0A's reply gives the count 4095 asserted below, which the page shows as "Open" on
    // the ohms line.
    controller.replies[":A0A#"] = "!A0AFF0F0000#";
    QSignalSpy samples(&page, &DiagnosticsPage::analogSample);
    // Choosing entry 10 switches the polled converter command from ":A00#" to ":A0A#".
    page.Combo1_Click(10);
    page.CheckPollA2D_Click(true);
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(fake->written.last(), ":A0A#");
    EXPECT_EQ(page.analogView().text.ohms, QStringLiteral("Open"));
    ASSERT_GE(samples.count(), 1);
    // The analogSample signal carries the channel first and the count second.
    EXPECT_EQ(samples.last().at(0).toInt(), 10);
    EXPECT_EQ(samples.last().at(1).toInt(), 4095);
}

// With both boxes ticked the sensor pass replaces the converter's queue right
// after its command went out; the converter's reply is still decoded.
TEST_F(DiagnosticsTest, BothPollsShareTheQueue)
{
    readPage();
    const qsizetype before = fake->written.size();
    page.CheckPollA2D_Click(true);
    page.CheckPollTemps_Click(true);
    // Forty iterations cover two full passes of both polls, as the ASSERT_GE(18) below requires.
    for (int i = 0; i < 40; ++i) {
        if (fake->written.size() > m_answered) {
            // answer every command written since the last step, in order
            const qsizetype end = fake->written.size();
            // std::exchange returns the old count and stores the new one, so the inner loop
            // answers every command written since the last iteration, oldest first.
            const qsizetype from = std::exchange(m_answered, end);
            for (qsizetype k = from; k < end; ++k) {
                const QByteArray c = fake->written[k];
                // Converter commands all get the 2048 sample. Sensor replies echo the command's
                // letter and register number (c.mid(1, 3), such as "I04"), so each reply matches
                // the command it answers.
                if (c.startsWith(":A"))
                    fake->receive("!A0000080000#");
                else if (c.startsWith(":I"))
                    fake->receive("!" + c.mid(1, 3) + "0000AC41#"); // 21.5
            }
        } else {
            link.tick();
        }
    }
    const QStringList all = sent().mid(before);
    ASSERT_GE(all.size(), 18);
    // A pass is the converter command followed by the eight sensor registers in this order; the
    // second pass starts the same way at index 9.
    EXPECT_EQ(
        all.mid(0, 9), QStringList({":A00#", ":I04#", ":I02#", ":I05#", ":I06#", ":I07#", ":I03#", ":I08#", ":I10#"}));
    EXPECT_EQ(all.mid(9, 2), QStringList({":A00#", ":I04#"}))
        << "each pass: the converter command, then at once the sensor pass";
    EXPECT_EQ(page.A2DMax, 2048);
    EXPECT_EQ(page.sensorTexts()[0], QStringLiteral("21.500"));
    EXPECT_EQ(page.sensorTexts()[7], QStringLiteral("21.500")) << "HUM_RAW shows I 10, the register it requested";
}

// --- product configuration "Write" ------------------------------------------------

TEST_F(DiagnosticsTest, ProductWriteRefusedBeforeACompletedRead)
{
    // A frame filled by hand with a vendor is still refused, because no read has completed yet.
    ProductConfigFields frame;
    frame.TextVendor = QStringLiteral("7");
    EXPECT_FALSE(page.productWriteEnabled());
    EXPECT_FALSE(page.CommandSetCfg_Click(frame));
    EXPECT_TRUE(fake->written.isEmpty());

    // A read whose vendor name register went unanswered did not fill the
    // frame: its "Write" would send an empty name.
    controller.replies.remove(":R07#");
    readPage();
    // The unanswered register did not end the read in failure: the queue position is -1, as after
    // a normal end.
    EXPECT_EQ(link.QueuePos, -1) << "the read still ended normally";
    EXPECT_FALSE(page.productWriteEnabled());
    const qsizetype written = fake->written.size();
    // A refused "Write" returns false and writes nothing to the port.
    EXPECT_FALSE(page.CommandSetCfg_Click(page.productConfig()));
    EXPECT_EQ(fake->written.size(), written);

    // With register 07 answering again, the next read fills the whole frame.
    controller.replies.insert(":R07#", "!R0700000000#");
    readPage();
    ASSERT_TRUE(page.productWriteEnabled());
    ASSERT_TRUE(page.CommandSetCfg_Click(page.productConfig()));
    // The write's last command carries the same data as the ":R01#" reply that was read.
    EXPECT_EQ(QString::fromLatin1(fake->written.last()), QStringLiteral(":W0106000010#"));
    // The write loads 17 commands into the queue in place of the read's 25.
    EXPECT_EQ(link.QueueCount, 17);
    EXPECT_FALSE(page.productWriteEnabled()) << "after restoring defaults the frame is stale";
}

TEST_F(DiagnosticsTest, ProductWriteRefusedWhenTheLastCommandTimedOut)
{
    // Dropping ":D0A#", the read's last command, makes the read end on a time-out: queue position
    // -2 instead of -1.
    controller.replies.remove(":D0A#");
    readPage();
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_FALSE(page.productWriteEnabled());
}

TEST_F(DiagnosticsTest, ProductWriteRefusedForAnotherController)
{
    readPage();
    ASSERT_TRUE(page.productWriteEnabled());
    // The device page reads register 01 of what is now a different unit.
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    fake->receive("!R010A000020#");
    EXPECT_FALSE(page.productWriteEnabled());

    readPage();
    ASSERT_TRUE(page.productWriteEnabled());
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // A repeat of the read's own ":R01#" reply keeps "Write" enabled; only changed values disable
    // it.
    fake->receive("!R0106000010#");
    EXPECT_TRUE(page.productWriteEnabled()) << "the same values again";

    auto other = std::make_unique<FakePort>();
    // Switching ports disables "Write" with no traffic at all.
    link.setPort(std::move(other), QStringLiteral("ttyOTHER"));
    EXPECT_FALSE(page.productWriteEnabled()) << "another port";
}

// The frame belongs to the controller it was read from: a lost line (another
// unit may be plugged in before anything is read) or a reply from another
// unit disables its "Write".
struct OtherUnitCase
{
    const char *name;
    // Runs the event that makes the frame belong to another unit, with the test's link and fake
    // port.
    std::function<void(DeviceLink &, FakePort &)> happen;
};

class ProductWriteOtherUnit : public DiagnosticsTest, public ::testing::WithParamInterface<OtherUnitCase>
{
};

TEST_P(ProductWriteOtherUnit, WriteIsDisabledUntilTheFrameIsReadAgain)
{
    readPage();
    ASSERT_TRUE(page.productWriteEnabled());
    // The event runs after a complete read, so enabled turning to disabled is caused by the event
    // alone.
    GetParam().happen(link, *fake);
    EXPECT_FALSE(page.productWriteEnabled());
    const qsizetype written = fake->written.size();
    EXPECT_FALSE(page.CommandSetCfg_Click(page.productConfig()));
    EXPECT_EQ(fake->written.size(), written) << "nothing sent";
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, ProductWriteOtherUnit,
    ::testing::Values(OtherUnitCase {"connection lost", [](DeviceLink &, FakePort &port) { port.hangUp(); }},
        OtherUnitCase {"another serial number",
            [](DeviceLink &link, FakePort &port) {
                link.loadQueue({QStringLiteral(":R03#")}, 1);
                // This reply differs from the read's ":R03#" reply in one digit.
                port.receive("!R03D304004B#");
            }},
        OtherUnitCase {"another unique id",
            [](DeviceLink &link, FakePort &port) {
                // Two unique-id replies with different data, loaded as one two-command queue.
                link.loadQueue({QStringLiteral(":U00#"), QStringLiteral(":U00#")}, 2);
                port.receive("!U0011111111#");
                port.receive("!U0022222222#");
            }}),
    ByCaseName());

// --- touch frame and debug tools -------------------------------------------------------

struct SentCase
{
    // Case name passed to ByCaseName for the test's name.
    const char *name;
    // Button action run on the page after the read.
    std::function<void(DiagnosticsPage &)> action;
    const char *command; // nullptr: nothing sent
};

class SentAtOnce : public DiagnosticsTest, public ::testing::WithParamInterface<SentCase>
{
};

TEST_P(SentAtOnce, SendsOneCommandOutsideTheQueue)
{
    readPage();
    // A two-command sequence is loaded and stands at position 0. The action must write its command
    // directly rather than replace this queue, as the QueuePos check at the end shows.
    link.loadQueue({QStringLiteral(":R25#"), QStringLiteral(":R2E#")}, 2);
    const qsizetype before = fake->written.size();
    GetParam().action(page);
    // A null command marks input the page rejects, so the written count must stay unchanged.
    if (GetParam().command) {
        ASSERT_EQ(fake->written.size(), before + 1);
        EXPECT_EQ(fake->written.last(), QByteArray(GetParam().command));
    } else {
        EXPECT_EQ(fake->written.size(), before);
    }
    EXPECT_EQ(link.QueuePos, 0) << "a running sequence keeps its queue";
}

// Builds a flag array with the listed indices ticked; value-initialisation leaves every other
// entry false.
debugtools::Flags boxes(std::initializer_list<int> ticked)
{
    debugtools::Flags f {};
    for (int i : ticked)
        f[i] = true;
    return f;
}

// The SPI rate is sent as a 32-bit little-endian value: 300 is 0x012C, sent as 2C 01 00 00. "2.5"
// rounds half to even to 2, while text, "1,500" and values above 32 bits send nothing.
INSTANTIATE_TEST_SUITE_P(Diagnostics, SentAtOnce,
    ::testing::Values(SentCase {"PSU and Clear",
                          [](DiagnosticsPage &p) {
                              p.Command8_Click(boxes({0, 7}));
                          },
                          ":D0381000000#"},
        SentCase {"Init Screen is bit 31", [](DiagnosticsPage &p) { p.Command8_Click(boxes({31})); }, ":D0300000080#"},
        SentCase {"no flags", [](DiagnosticsPage &p) { p.Command8_Click(boxes({})); }, ":D0300000000#"},
        SentCase {"Debug1", [](DiagnosticsPage &p) { p.Command6_Click(0); }, ":SA#"},
        SentCase {"Debug4", [](DiagnosticsPage &p) { p.Command6_Click(3); }, ":SP#"},
        SentCase {"Debug5", [](DiagnosticsPage &p) { p.Command6_Click(4); }, ":D0401000000#"},
        SentCase {"Debug6", [](DiagnosticsPage &p) { p.Command6_Click(5); }, ":D08#"},
        SentCase {"Debug7", [](DiagnosticsPage &p) { p.Command6_Click(6); }, ":D080000FF00#"},
        SentCase {"SPI rate", [](DiagnosticsPage &p) { p.Command2_Click(QStringLiteral("300")); }, ":D0A2C010000#"},
        SentCase {"SPI rate half to even", [](DiagnosticsPage &p) { p.Command2_Click(QStringLiteral("2.5")); },
            ":D0A02000000#"},
        SentCase {
            "SPI rate not a number", [](DiagnosticsPage &p) { p.Command2_Click(QStringLiteral("fast")); }, nullptr},
        SentCase {"SPI rate with group separator",
            [](DiagnosticsPage &p) { p.Command2_Click(QStringLiteral("1,500")); }, nullptr},
        SentCase {"SPI rate beyond 32 bits", [](DiagnosticsPage &p) { p.Command2_Click(QStringLiteral("5000000000")); },
            nullptr}),
    ByCaseName {});

TEST_F(DiagnosticsTest, DebugReadFillsTheDebugList)
{
    readPage();
    // Replies for the four debug registers the debug read sends; the fixture's table has no
    // entries for them.
    controller.replies.insert(":D05#", "!D0578563412#");
    controller.replies.insert(":D06#", "!D0601000000#");
    controller.replies.insert(":D07#", "!D0702000000#");
    controller.replies.insert(":D08#", "!D080000FF00#");
    page.Command1_Click();
    // The debug read loads five commands, and the last four written are checked after the run.
    EXPECT_EQ(link.QueueCount, 5);
    controller.run(link, *fake);
    EXPECT_EQ(sent().mid(sent().size() - 4), QStringList({":D05#", ":D06#", ":D07#", ":D08#"}));
    // The list always shows eleven entries: the first four come from the replies and entries 4 to
    // 10 stay zero.
    EXPECT_EQ(page.ListDebug(),
        QStringList({"[0]=78563412", "[1]=01000000", "[2]=02000000", "[3]=0000FF00", "[4]=00000000", "[5]=00000000",
            "[6]=00000000", "[7]=00000000", "[8]=00000000", "[9]=00000000", "[10]=00000000"}));
}

TEST_F(DiagnosticsTest, TouchReadSelectsThePageAgain)
{
    readPage();
    const qsizetype before = fake->written.size();
    // The touch read's first command is ":D01#", and it selects tab 5 again.
    page.Command5_Click();
    EXPECT_EQ(fake->written.at(before), QByteArray(":D01#"));
    EXPECT_EQ(nav.ActiveTab, 5);
}

// --- the poll loop against the simulated controller ---------------------------------

class PollLoopTest : public ::testing::Test
{
protected:
    // Connects a simulated controller, wires the page's signals and runs the initial read through
    // the link's own timer until the link is idle.
    void start(const SimOptions &options = {})
    {
        // The controller's clock moves 250 ms with every command, so the
        // drifting values differ from pass to pass.
        auto port
            = std::make_unique<SimulatedPort>(options, [this] { return m_now += std::chrono::milliseconds(250); });
        // The raw pointer is taken before ownership moves to the link, and it stays usable while
        // the link keeps this port.
        sim = port.get();
        sim->setRecording(true);
        link.setPort(std::move(port), QLatin1String(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
        // Navigation learns through PageComplete that a sequence ended.
        QObject::connect(&link, &DeviceLink::PageComplete, &nav, &Navigation::PageComplete);
        // Each finished sensor pass is stored so tests can compare values across passes.
        QObject::connect(&page, &DiagnosticsPage::sensorPass, [this](const SensorSample &s) { passes.push_back(s); });
        page.installHooks();
        link.startTimer();
        nav.NavTab1_Click(5);
        // start() returns only after the read of tab 5 has finished, so polls start on an idle
        // link.
        ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    }
    int sensorCommands() const
    {
        // Counts the sensor (":I") commands the simulator has recorded.
        int n = 0;
        for (const ReceivedCommand &c : sim->record())
            n += c.command.startsWith(":I");
        return n;
    }

    SimTime m_now {0};
    // link is declared before nav and page because both take it by reference, and members are
    // built in declaration order.
    DeviceLink link;
    Navigation nav {link, stringtable::BuiltInText};
    DiagnosticsPage page {link, nav};
    SimulatedPort *sim = nullptr;
    std::vector<SensorSample> passes;
};

TEST_F(PollLoopTest, BothBoxesKeepRefreshingUntilThePageChanges)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QSignalSpy analog(&page, &DiagnosticsPage::analogChanged);
    page.CheckPollA2D_Click(true);
    page.CheckPollTemps_Click(true);
    ASSERT_TRUE(pumpUntil([&] { return passes.size() >= 4 && analog.count() >= 4; }));
    // The simulated clock moves 250 ms per command, so values two passes apart differ.
    EXPECT_NE(passes[1].values[1], passes[3].values[1]) << "ChipcapT drifts";
    // Every sensor in the third pass answered in time.
    EXPECT_TRUE(std::all_of(passes[2].fresh.begin(), passes[2].fresh.end(), [](bool f) { return f; }));
    EXPECT_GT(page.A2DMax, 0);

    // Leaving the page ends both polls; tab 3's read finishes with ":R03#".
    nav.NavTab1_Click(3);
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    const int after = sensorCommands();
    const std::size_t passesAfter = passes.size();
    // The identity read ran and ended; nothing loads the queue again.
    EXPECT_TRUE(link.isIdle());
    EXPECT_EQ(sim->record().back().command, QByteArray(":R03#"));
    EXPECT_EQ(sensorCommands(), after);
    EXPECT_EQ(passes.size(), passesAfter);
}

TEST_F(PollLoopTest, ClearingTheBoxLetsThePassFinishThenStops)
{
    ASSERT_NO_FATAL_FAILURE(start());
    page.CheckPollTemps_Click(true);
    ASSERT_TRUE(pumpUntil([&] { return passes.size() >= 2; }));
    page.CheckPollTemps_Click(false);
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    const std::size_t n = passes.size();
    // Each pass is eight sensor commands, so a count divisible by 8 shows the last pass was not
    // cut short.
    EXPECT_EQ(sensorCommands() % 8, 0) << "whole passes only";
    EXPECT_TRUE(link.isIdle());
    EXPECT_EQ(passes.size(), n);
}

TEST_F(PollLoopTest, ATimeOutStopsThePoll)
{
    // The read is commands 1..25, the first two passes 26..41; from the
    // third pass on the controller is silent.
    SimOptions options;
    // Command 42 is the first the simulator leaves unanswered.
    options.silentFrom = 42;
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    ASSERT_NO_FATAL_FAILURE(start(options));
    page.CheckPollTemps_Click(true);
    ASSERT_TRUE(pumpUntil([&] { return failed.count() > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(passes.size(), 2u);
    // A new pass would have been loaded inside the failing step.
    EXPECT_EQ(sim->record().size(), 25u + 16u + 8u);
    EXPECT_EQ(sim->record().back().command, QByteArray(":I10#"));
}

TEST_F(PollLoopTest, DataLogGetsARowPerSensorPass)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.txt"));
    SensorDataLog dataLog(page, link.log);
    int clockCalls = 0;
    dataLog.setClock([&] { return QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6, 7)).addMSecs(1000 * clockCalls++); });
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(link.log.openDataLog(path).isEmpty());
    page.CheckPollTemps_Click(true);
    ASSERT_TRUE(pumpUntil([&] { return passes.size() >= 3; }));
    page.CheckPollTemps_Click(false);
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    link.log.closeLogFile();

    // The file ends with CRLF, so splitting on it leaves an empty last element, counted in the
    // expected size.
    const QStringList lines = QString::fromLatin1(fileContents(path)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), int(passes.size()) + 2) << "header, a row per pass, and the final line end";
    EXPECT_EQ(lines[0], QStringLiteral("timestamp CO2 Temp Hum Lux RI1 RI2 SP DIs"));
    // Column order: timestamp, CO2 as "-", Temp, Hum, Lux as "-", RI1 at 10000.000 and RI2 at
    // 4700.000, then SP and DIs as "-".
    const QRegularExpression row(
        QStringLiteral(R"(^2026-12-13T04:\d\d:\d\d\.007 - \d+\.\d{3} \d+\.\d{3} - 10000\.000 4700\.000 - -$)"));
    for (int i = 1; i <= int(passes.size()); ++i)
        EXPECT_TRUE(row.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2026-12-13T04:05:06.007 ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2026-12-13T04:05:07.007 ")));
    // The Temp column is values[0] and the Hum column values[5], each printed with three decimals.
    EXPECT_EQ(lines[1].split(' ')[2], QString::number(double(passes[0].values[0]), 'f', 3)) << "Temp is AmbientT";
    EXPECT_EQ(lines[1].split(' ')[3], QString::number(double(passes[0].values[5]), 'f', 3)) << "Hum is ChipcapH";
    EXPECT_TRUE(lines.last().isEmpty());
}

// --- data log rows ---------------------------------------------------------------------

TEST(SensorDataLogRow, ColumnsInTheHeadersOrder)
{
    SensorSample s;
    // Values are in sample order; only indices 0, 3, 4 and 5 reach columns of the row.
    s.values = {21.8f, 21.5f, 22.1f, 10000.0f, 4700.0f, 45.0f, 1987.0f, 44.6f};
    s.fresh.fill(true);
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5, 60));
    // With no CO2 value the column is "-"; a given value such as 612.0 prints as "612.000".
    EXPECT_EQ(sensordatalog::dataRow(t, s, std::nullopt),
        QStringLiteral("2026-01-02T03:04:05.060 - 21.800 45.000 - 10000.000 4700.000 - -"));
    EXPECT_EQ(sensordatalog::dataRow(t, s, 612.0),
        QStringLiteral("2026-01-02T03:04:05.060 612.000 21.800 45.000 - 10000.000 4700.000 - -"));
    s.fresh[5] = false; // ChipcapH timed out in this pass
    s.fresh[3] = false; // and RI1
    // A sample that was not fresh prints "-" in its column, while the other columns keep their
    // values.
    EXPECT_EQ(sensordatalog::dataRow(t, s, std::nullopt),
        QStringLiteral("2026-01-02T03:04:05.060 - 21.800 - - - 4700.000 - -"));
}
