// The simulated controller's CO2 sensor behind its pass-through, first as the
// pure session (time passed in), then with the CO2 page driving it through
// the in-process port.

#include "co2/co2page.h"
#include "device/navigation.h"
#include "link/devicelink.h"
#include "sim/controllersession.h"
#include "sim/simulatedport.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/qtprint.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Time zero of the simulated clock. exchange() uses it as its default, so a test that passes no
// time sends every exchange at the same instant.
constexpr SimTime kStart {0};

// Turnaround and stream interval are both zero. With a zero turnaround, answers fall due at the
// moment their command arrives, which lets exchange() collect them with unprompted(now) at that
// same time. The stream test sets its own interval on top of these options.
SimOptions quietSensor()
{
    SimOptions o;
    o.turnaround = SimTime {0};
    o.co2StreamInterval = SimTime {0};
    return o;
}

// Everything the session puts on the line up to `until`, each write its
// own entry.
QList<QByteArray> writesUntil(ControllerSession &session, SessionOutput first, SimTime until)
{
    // The deliveries that receive() returned come first, then whatever unprompted() has due by
    // `until`, so the list keeps the order the writes would reach the line.
    QList<QByteArray> out;
    for (const Delivery &d : first.deliveries)
        out << d.bytes;
    for (const Delivery &d : session.unprompted(until).deliveries)
        out << d.bytes;
    return out;
}

// Sends the bytes at `now` and gathers only what is due by that same instant. Answers delayed past
// `now`, by an echo delay or a gather window, are not collected here.
QList<QByteArray> exchange(ControllerSession &session, const char *bytes, SimTime now = kStart)
{
    return writesUntil(session, session.receive(QByteArray(bytes), now), now);
}

} // namespace

// --- the sensor's answers ------------------------------------------------------

struct SensorCase
{
    const char *name;
    // The bytes sent once pass-through has been entered, line end included.
    const char *command;
    // The single write the sensor is expected to put on the line in reply.
    const char *answer;
};

class SensorAnswer : public ::testing::TestWithParam<SensorCase>
{
};

// Entering with ":SZ#" yields no reply, so the one write expected after it is the sensor's own
// answer.
TEST_P(SensorAnswer, InTheLineLayoutTheParserReads)
{
    ControllerSession session(quietSensor());
    ASSERT_TRUE(exchange(session, ":SZ#").isEmpty()) << "entering has no answer";
    EXPECT_EQ(exchange(session, GetParam().command), QList<QByteArray> {GetParam().answer});
}

// Each answer is a leading space, the command letter and zero-padded five-digit fields. "p 10"
// reads 1 and "p 11" reads 144, which make 1*256+144 = 400, the ambient value the page later
// shows. A byte of 256 and an unknown letter both get " ? 00000". A line ending in LF alone is
// still answered.
INSTANTIATE_TEST_SUITE_P(Co2Sensor, SensorAnswer,
    ::testing::Values(SensorCase {"command mode", "K 0\r\n", " K 00000\r\n"},
        SensorCase {"stream mode", "K 1\r\n", " K 00001\r\n"}, SensorCase {"filter", "a\r\n", " a 00016\r\n"},
        SensorCase {"filter write echoed", "A 8\r\n", " A 00008\r\n"},
        SensorCase {"ambient high byte", "p 10\r\n", " p 00010 00001\r\n"},
        SensorCase {"ambient low byte", "p 11\r\n", " p 00011 00144\r\n"},
        SensorCase {"interval high byte", "p 05\r\n", " p 00005 00054\r\n"},
        SensorCase {"initial low byte", "p 04\r\n", " p 00004 00064\r\n"},
        SensorCase {"status", "p 07\r\n", " p 00007 00001\r\n"},
        SensorCase {"proportion", "p 16\r\n", " p 00016 00050\r\n"},
        SensorCase {"write echoed", "P 10 19\r\n", " P 00010 00019\r\n"},
        SensorCase {"memory", "R 69\r\n", " R 00069 00005\r\n"},
        SensorCase {"memory follow-up", "R 83\r\n", " R 00083 00044\r\n"},
        SensorCase {"information", "@\r\n", " @ 00103 00017\r\n"}, SensorCase {"star", "*\r\n", " * 00001\r\n"},
        SensorCase {"line feed only", "a\n", " a 00016\r\n"},
        SensorCase {"byte out of range", "P 10 256\r\n", " ? 00000\r\n"},
        SensorCase {"unknown", "X\r\n", " ? 00000\r\n"}),
    ByCaseName());

// Parameters 10 and 11 act as high and low byte. 19 and 136 written here give 19*256+136 = 5000.
// Both reads travel in one write but come back as two separate writes.
TEST(Co2Sensor, WritesAreStoredAndReadBack)
{
    ControllerSession session(quietSensor());
    exchange(session, ":SZ#");
    exchange(session, "P 10 19\r\n");
    exchange(session, "P 11 136\r\n");
    EXPECT_EQ(exchange(session, "p 10\r\np 11\r\n"), (QList<QByteArray> {" p 00010 00019\r\n", " p 00011 00136\r\n"}));
    EXPECT_EQ(session.sensor().sensor().parameter(10) * 256 + session.sensor().sensor().parameter(11), 5000);
}

// Before "G" the level differs from 400, the ambient value held in parameters 10 and 11. After "G"
// it equals 400 at the same instant and has moved away again by 15s.
TEST(Co2Sensor, CalibrationMovesTheLevelToTheAmbientConcentration)
{
    ControllerSession session(quietSensor());
    exchange(session, ":SZ#");
    const int before = session.sensor().sensor().level(kStart);
    ASSERT_NE(before, 400);
    exchange(session, "G\r\n");
    EXPECT_EQ(session.sensor().sensor().level(kStart), 400);
    EXPECT_NE(session.sensor().sensor().level(15s), 400) << "it keeps drifting";
}

// With a 1s interval, entering at time 0 schedules lines at 1s, 2s and 3s. unprompted(3500ms)
// therefore yields exactly three, each shaped " Z ddddd z ddddd".
TEST(Co2Sensor, StreamModeSendsALevelLineEverySecondCommandModeNone)
{
    SimOptions options = quietSensor();
    options.co2StreamInterval = 1s;
    ControllerSession session(options);
    session.receive(":SZ#", kStart);
    EXPECT_EQ(session.nextUnprompted(), SimTime {1s});
    const SessionOutput streamed = session.unprompted(3500ms);
    ASSERT_EQ(streamed.deliveries.size(), 3u);
    EXPECT_EQ(streamed.deliveries[0].due, SimTime {1s});
    EXPECT_EQ(streamed.deliveries[2].due, SimTime {3s});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ Z \\d{5} z \\d{5}\r\n$"))
                    .match(QString::fromLatin1(streamed.deliveries[0].bytes))
                    .hasMatch())
        << streamed.deliveries[0].bytes.toStdString();

    // Switching to command mode at 3600ms produces only the answer to "K 0". After it
    // nextUnprompted() is empty, and nothing comes even when asking up to 10s.
    session.receive("K 0\r\n", 3600ms);
    EXPECT_EQ(session.unprompted(3600ms).deliveries.size(), 1u) << "the mode's answer";
    EXPECT_FALSE(session.nextUnprompted());
    EXPECT_TRUE(session.unprompted(10s).deliveries.empty());
}

// "K 1", "!" and ":R01#" arrive in one write. The "!" ends pass-through, the controller answers
// the register read, and the expected output holds that reply alone. The later ":R00#" confirms
// the controller keeps answering.
TEST(Co2Sensor, ExclamationMarkHandsTheLineBackToTheController)
{
    ControllerSession session(quietSensor());
    exchange(session, ":SZ#");
    const QList<QByteArray> out = exchange(session, "K 1\r\n!:R01#");
    EXPECT_EQ(out, (QList<QByteArray> {"!R012AD00010#"})) << "the sensor's lines not yet sent stay with it";
    EXPECT_FALSE(session.sensor().active());
    EXPECT_EQ(exchange(session, ":R00#"), (QList<QByteArray> {"!R0001000000#"}));
}

// Entering and the first sensor command share one write. The remainder after ":SZ#" must be handed
// to the sensor and answered, not dropped.
TEST(Co2Sensor, BytesAfterTheEnterCommandInTheSameWriteReachTheSensor)
{
    ControllerSession session(quietSensor());
    EXPECT_EQ(exchange(session, ":SZ#a\r\n"), (QList<QByteArray> {" a 00016\r\n"}));
}

// Without the sensor in the product configuration, ":SZ#" is answered with "?#" and pass-through
// never starts.
TEST(Co2Sensor, AControllerWithoutTheSensorRefusesThePassThrough)
{
    SimOptions options = quietSensor();
    options.productConfig = 0x1000D022; // CO2 flag (bit 3) clear
    ControllerSession session(options);
    EXPECT_EQ(exchange(session, ":SZ#"), (QList<QByteArray> {"?#"}));
    EXPECT_FALSE(session.sensor().active());
}

struct DeliveryCase
{
    const char *name;
    // How many writes each sensor line is cut into.
    int splitPieces;
    // Window within which answers due close together are joined into one write; zero joins none.
    SimTime gather;
    // Expected writes, in order, from unprompted(1s).
    QList<QByteArray> writes;
};

class SensorDelivery : public ::testing::TestWithParam<DeliveryCase>
{
};

// The commands arrive at 0, 10ms and 100ms. The gather case therefore has two answers inside a
// 50ms window and one outside it.
TEST_P(SensorDelivery, LinesLeaveAsTheOptionsSay)
{
    SimOptions options = quietSensor();
    options.co2SplitPieces = GetParam().splitPieces;
    options.co2Gather = GetParam().gather;
    ControllerSession session(options);
    session.receive(":SZ#", kStart);
    session.receive("a\r\n", kStart);
    session.receive("p 07\r\n", 10ms);
    session.receive("p 16\r\n", 100ms);
    QList<QByteArray> writes;
    for (const Delivery &d : session.unprompted(1s).deliveries)
        writes << d.bytes;
    EXPECT_EQ(writes, GetParam().writes);
}

// With two pieces, each line becomes two writes, e.g. " a 00016\r\n" into " a 00" and "016\r\n".
// With a 50ms gather, the answers of 0 and 10ms share a write while the one of 100ms stands alone.
INSTANTIATE_TEST_SUITE_P(Co2Sensor, SensorDelivery,
    ::testing::Values(DeliveryCase {"one line per write", 1, SimTime {0},
                          {" a 00016\r\n", " p 00007 00001\r\n", " p 00016 00050\r\n"}},
        DeliveryCase {"lines split in two", 2, SimTime {0},
            {" a 00", "016\r\n", " p 00007", " 00001\r\n", " p 00016", " 00050\r\n"}},
        DeliveryCase {
            "lines of 50 ms in one write", 1, 50ms, {" a 00016\r\n p 00007 00001\r\n", " p 00016 00050\r\n"}}),
    ByCaseName());

// The write to parameter 10 takes effect on receive, but its echo is due only at 300ms. So the "p
// 07" answer, sent after it in the same write, leaves first at time 0.
TEST(Co2Sensor, AParameterWriteIsStoredAtOnceAndEchoedAfterItsDelay)
{
    SimOptions options = quietSensor();
    options.co2EchoDelay = 300ms;
    ControllerSession session(options);
    session.receive(":SZ#", kStart);
    session.receive("P 10 4\r\np 07\r\n", kStart);
    EXPECT_EQ(session.sensor().sensor().parameter(10), 4) << "stored before the echo";
    std::vector<std::pair<SimTime, QByteArray>> writes;
    for (const Delivery &d : session.unprompted(1s).deliveries)
        writes.emplace_back(d.due, d.bytes);
    EXPECT_EQ(writes,
        (std::vector<std::pair<SimTime, QByteArray>> {{kStart, " p 00007 00001\r\n"}, {300ms, " P 00010 00004\r\n"}}));
}

// The "!" ends pass-through before the 300ms echo falls due. Nothing at all reaches the line
// within 1s, so the pending echo is not mixed into the controller's replies.
TEST(Co2Sensor, AnEchoNotYetSentStaysWithTheSensorWhenThePassThroughEnds)
{
    SimOptions options = quietSensor();
    options.co2EchoDelay = 300ms;
    ControllerSession session(options);
    session.receive(":SZ#", kStart);
    session.receive("P 10 4\r\n!", kStart);
    EXPECT_TRUE(session.unprompted(1s).deliveries.empty());
}

// --- the page against the in-process simulated controller ----------------------

class Co2OnSimulator : public ::testing::Test
{
protected:
    // Keeps a non-owning pointer to the port before ownership moves to the link. Recording is
    // turned on so received() can list what the controller got, and the port opens under the
    // simulator's name.
    void SetUp() override
    {
        SimOptions options;
        options.turnaround = 1ms;
        auto owned = std::make_unique<SimulatedPort>(options);
        port = owned.get();
        port->setRecording(true);
        link.setPort(std::move(owned), QString::fromLatin1(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
    }

    // Steps the read sequence to its end, letting every reply (and the
    // parser's follow-ups) come in between the steps.
    void runRead()
    {
        // At most 30 steps, so a sequence that never ends shows up as failed field checks rather
        // than a hang.
        for (int i = 0; i < 30 && page.readRunning(); ++i) {
            page.readTick();
            settle();
        }
    }
    // Drains the port, pumps 5ms, then drains again. The second drain catches replies to commands
    // the parser sent in reaction to answers that came in during the pump.
    void settle()
    {
        ASSERT_TRUE(pumpUntil([&] { return !port->hasPending(); }));
        pumpFor(5ms); // the sensor's answers leave a moment after the command
        ASSERT_TRUE(pumpUntil([&] { return !port->hasPending(); }));
    }
    // The commands the simulated controller recorded, as text, in recorded order.
    QStringList received() const
    {
        QStringList out;
        for (const ReceivedCommand &c : port->record())
            out << QString::fromLatin1(c.command);
        return out;
    }

    DeviceLink link;
    SimulatedPort *port = nullptr;
    // Declared after link, so link is constructed before the page that is built from it and
    // destroyed after it.
    Co2Page page {link};
};

// One full read sequence fills every field from the sensor's default state. For example, ambient
// is 400 from parameters 10 and 11 (1 and 144), and memory byte 69 is 5, as the "R 69" answer
// gives.
TEST_F(Co2OnSimulator, EnteringThePageReadsEveryField)
{
    page.enter();
    runRead();
    const Co2Fields &f = page.fields();
    EXPECT_EQ(f.CO2Text1, QStringLiteral("16"));
    EXPECT_EQ(f.CO2Text2, QStringLiteral("400"));
    EXPECT_EQ(f.CO2Text3, QStringLiteral("12096"));
    EXPECT_EQ(f.CO2Text4, QStringLiteral("13824"));
    EXPECT_EQ(f.CO2Text8, QStringLiteral("1"));
    EXPECT_EQ(f.CO2Text9, QStringLiteral("8"));
    EXPECT_EQ(f.CO2Text6, QStringLiteral("400"));
    EXPECT_EQ(f.CO2Combo1, 1);
    EXPECT_EQ(f.CO2Text10, QStringLiteral("50"));
    EXPECT_EQ(page.passThrough().parser().memoryByte(69), 5);
}

// Eight read steps bring the sequence up to "p 03", then a write of 6000 is clicked and reported
// as limited. Both the sensor (19 and 136) and the field end at 5000, not at 6000 and not at a
// byte read by the interrupted sequence.
TEST_F(Co2OnSimulator, AWriteDuringTheReadSequenceCompletesWithItsOwnValue)
{
    page.enter();
    for (int i = 0; i < 8; ++i) { // up to "p 03"
        page.readTick();
        settle();
    }
    Co2Fields typed = page.fields();
    typed.CO2Text2 = QStringLiteral("6000");
    ASSERT_TRUE(page.CO2Button_Click(Co2Page::WriteAmbient, typed).limited);
    // Both sequences step side by side, as their two timers do.
    for (int i = 0; i < 40 && (page.readRunning() || page.writeRunning()); ++i) {
        page.readTick();
        page.writeTick();
        settle();
    }
    // A final read run makes the field show what the sensor now holds.
    runRead();
    const Co2SensorModel &sensor = port->session().sensor().sensor();
    EXPECT_EQ(sensor.parameter(10) * 256 + sensor.parameter(11), 5000);
    EXPECT_EQ(page.fields().CO2Text2, QStringLiteral("5000"));
}

// After leave(), ":R01#" is answered by the controller, filling register 1. The record holds just
// ":SZ#" and ":R01#"; the sensor commands sent during pass-through are not among the controller's
// commands.
TEST_F(Co2OnSimulator, LeavingThePageLetsTheControllerAnswerAgain)
{
    page.enter();
    runRead();
    page.leave();
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    EXPECT_EQ(link.tables.RTable[1], 0x1000D02A);
    EXPECT_FALSE(port->session().sensor().active());
    EXPECT_EQ(received(), (QStringList {QStringLiteral(":SZ#"), QStringLiteral(":R01#")}));
}

// --- stopping between a value's two bytes ------------------------------------------

// The sensor echoes parameter writes late; the page writes the ambient
// concentration 1234 (400 before) and is stopped once the high byte is out.
struct StopCase
{
    const char *name;
    // Delay before the sensor echoes a parameter write.
    std::chrono::milliseconds echoDelay;
    // Wait handed to page.setPairWait() for the second byte's completion.
    std::chrono::milliseconds pairWait;
    // How the test interrupts the write: leaving the page or running a main read.
    std::function<void(DeviceLink &, Co2Page &)> stop;
    int value; // what the sensor holds afterwards
};

class Co2StopBetweenBytes : public ::testing::TestWithParam<StopCase>
{
protected:
    // As in Co2OnSimulator, plus the echo delay. The link's timer is started here because the page
    // runs on real timers and everything advances by pumping events.
    void SetUp() override
    {
        SimOptions options;
        options.turnaround = 1ms;
        options.co2EchoDelay = GetParam().echoDelay;
        auto owned = std::make_unique<SimulatedPort>(options);
        port = owned.get();
        port->setRecording(true);
        link.setPort(std::move(owned), QString::fromLatin1(kSimulatorPortName));
        ASSERT_TRUE(link.openPort().ok());
        link.startTimer();
    }
    // High byte times 256 plus low byte; for example, 1*256+144 = 400.
    int ambient() const
    {
        const Co2SensorModel &sensor = port->session().sensor().sensor();
        return sensor.parameter(10) * 256 + sensor.parameter(11);
    }

    DeviceLink link;
    SimulatedPort *port = nullptr;
    Co2Page page {link};
};

// Reads until ambient shows 400, then writes 1234 = 4*256+210 and waits until a pair is open. At
// that point the high byte 4 is stored while the low byte still holds 144, giving 4*256+144 =
// 1168. After the stop the sensor must hold 1234 or 400, never 1168.
TEST_P(Co2StopBetweenBytes, LeavesTheOldOrTheNewValueNeverAMix)
{
    page.setRealTimers(true);
    page.setPairWait(GetParam().pairWait);
    page.enter();
    ASSERT_TRUE(pumpUntil([&] { return !page.readRunning() && !page.fields().CO2Text2.isEmpty(); }));
    ASSERT_EQ(page.fields().CO2Text2, QStringLiteral("400"));
    Co2Fields typed = page.fields();
    typed.CO2Text2 = QStringLiteral("1234");
    ASSERT_TRUE(page.CO2Button_Click(Co2Page::WriteAmbient, typed).acted);
    ASSERT_TRUE(pumpUntil([&] { return !page.openPairs().empty(); }));
    ASSERT_EQ(ambient(), 4 * 256 + 144) << "the high byte is in, the low byte not yet";

    GetParam().stop(link, page);
    EXPECT_FALSE(page.leaving());
    EXPECT_FALSE(link.Co2PassThrough);
    ASSERT_TRUE(pumpUntil([&] { return !port->hasPending(); }));
    EXPECT_FALSE(port->session().sensor().active()) << "the controller left the pass-through";
    EXPECT_EQ(ambient(), GetParam().value);
}

const auto leavePage = [](DeviceLink &, Co2Page &page) { page.leave(); };
// Runs a main read through Navigation with a caption function that returns empty text, and waits
// for the link to go idle. Register 1's value shows the controller itself answered.
const auto mainRead = [](DeviceLink &link, Co2Page &) {
    Navigation nav(link, [](int16_t) { return QString(); });
    nav.mainRead();
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    EXPECT_EQ(link.tables.RTable[1], 0x1000D02A) << "the controller answered the read";
};

// A 300ms echo inside a 1000ms wait lets the pair complete to 1234. A 3000ms echo beyond a 300ms
// wait leaves the old 400. Each holds whether the page is left or a main read interrupts it.
INSTANTIATE_TEST_SUITE_P(Co2, Co2StopBetweenBytes,
    ::testing::Values(StopCase {"leaving, echo within the wait", 300ms, 1000ms, leavePage, 1234},
        StopCase {"leaving, echo too late", 3000ms, 300ms, leavePage, 400},
        StopCase {"a main read, echo within the wait", 300ms, 1000ms, mainRead, 1234},
        StopCase {"a main read, echo too late", 3000ms, 300ms, mainRead, 400}),
    ByCaseName());

// With the page in pass-through, a main read first ends it. ":SZ#" is the first recorded command,
// the next one is a controller command, and the sensor ends inactive.
TEST_F(Co2OnSimulator, AMainReadOnTheCo2PageLeavesThePassThroughFirst)
{
    link.startTimer();
    page.enter();
    runRead();
    Navigation nav(link, [](int16_t) { return QString(); });
    nav.mainRead();
    ASSERT_TRUE(pumpUntil([&] { return link.isIdle(); }));
    EXPECT_FALSE(port->session().sensor().active());
    EXPECT_EQ(link.tables.RTable[1], 0x1000D02A);
    const QStringList commands = received();
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands[0], QStringLiteral(":SZ#"));
    EXPECT_TRUE(commands[1].startsWith(QLatin1Char(':'))) << "the read reached the controller";
}
