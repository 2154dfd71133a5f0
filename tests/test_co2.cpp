// The CO2 sensor's protocol, its line parser and the CO2 page's sequences and
// buttons, on the link with a fake port: the test plays the sensor and the
// page's timers.

#include "co2/co2page.h"
#include "co2/co2parser.h"
#include "co2/co2protocol.h"
#include "link/devicelink.h"
#include "support/casename.h"
#include "support/linkfixture.h"
#include "support/qtprint.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using co2::Field;
using co2::Update;

namespace {

// Turns C strings into a QStringList, for expected commands and lines.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}

} // namespace

// --- five-digit fields ---------------------------------------------------

TEST(ParseDec5, ExactlyFiveCharactersEachADigitOrZero)
{
    // Each case pairs a raw field with the value ParseDec5 should return; any length other than
    // five gives 0.
    const struct
    {
        const char *field;
        int value;
    } cases[] = {
        {"00412", 412},
        {"99999", 99999},
        {"412", 0}, // three characters
        {"000412", 0}, // six
        {"", 0},
        {"0a412", 412}, // a non-digit counts as 0 in its place
        {"1 000", 10000},
    };
    // For "1 000" the space in the second place counts as 0, giving 10000.
    for (const auto &c : cases)
        EXPECT_EQ(co2::ParseDec5(QString::fromLatin1(c.field)), c.value) << c.field;
}

// --- the commands the tool may send --------------------------------------

struct CommandCase
{
    const char *name;
    const char *text;
    bool known;
};

class KnownCommand : public ::testing::TestWithParam<CommandCase>
{
};

// The whole text is checked as it would be sent, line end included; a missing CRLF, a second
// command, an unlisted address, or a byte above 255 or with a leading zero is rejected.
TEST_P(KnownCommand, IsInTheTableOrNot)
{
    EXPECT_EQ(co2::isKnownCommand(QString::fromLatin1(GetParam().text)), GetParam().known) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Co2, KnownCommand,
    ::testing::Values(CommandCase {"command mode", "K 0\r\n", true}, CommandCase {"stream mode", "K 1\r\n", true},
        CommandCase {"filter read", "a\r\n", true}, CommandCase {"filter write", "A 16\r\n", true},
        CommandCase {"parameter read", "p 05\r\n", true}, CommandCase {"hidden pair read", "p 13\r\n", true},
        CommandCase {"parameter write", "P 10 19\r\n", true}, CommandCase {"low byte zero", "P 06 0\r\n", true},
        CommandCase {"status on", "P 07 1\r\n", true}, CommandCase {"memory read", "R 69\r\n", true},
        CommandCase {"memory follow-up", "R 85\r\n", true}, CommandCase {"calibrate", "G\r\n", true},
        CommandCase {"information", "@\r\n", true}, CommandCase {"information star", "*\r\n", true},
        CommandCase {"no line end", "K 0", false}, CommandCase {"status two", "P 07 2\r\n", false},
        CommandCase {"address not read", "p 14\r\n", false}, CommandCase {"byte too big", "P 10 256\r\n", false},
        CommandCase {"leading zero", "P 10 019\r\n", false}, CommandCase {"pair 12 not written", "P 12 1\r\n", false},
        CommandCase {"memory write", "W 0 5 83\r\n", false}, CommandCase {"memory not read", "R 70\r\n", false},
        CommandCase {"two commands", "A 1\r\nG\r\n", false}, CommandCase {"filter text", "A 1x\r\n", false}),
    ByCaseName());

// --- one line at a time --------------------------------------------------

struct LineCase
{
    const char *name;
    const char *line;
    QStringList commands;
    std::vector<Update> updates;
};

class ParseLine : public ::testing::TestWithParam<LineCase>
{
};

// One line in; the test checks what the parser would send and what it would show, and every
// command it sends must also pass isKnownCommand.
TEST_P(ParseLine, SendsAndShows)
{
    Co2Parser parser;
    const co2::LineReaction reaction = parser.parseLine(QString::fromLatin1(GetParam().line));
    EXPECT_EQ(reaction.commands, GetParam().commands);
    EXPECT_EQ(reaction.updates, GetParam().updates);
    for (const QString &command : reaction.commands)
        EXPECT_TRUE(co2::isKnownCommand(command)) << command.toStdString();
}

// A reply to a high-byte read (p 05, p 10) reads the next address; the echo of a low-byte write
// reads the pair's high address, so the echo of 11 reads 10 and the echo of 04 reads 03.
INSTANTIATE_TEST_SUITE_P(Co2, ParseLine,
    ::testing::Values(LineCase {"level and ignored raw level", " Z 00412 z 00398", {}, {{Field::Level, 412}}},
        LineCase {"three-character value is zero", " Z 412", {}, {{Field::Level, 0}}},
        LineCase {"high byte of interval read", " p 00005 00012", texts({"p 06\r\n"}), {}},
        LineCase {"high byte of ambient read", " p 00010 00019", texts({"p 11\r\n"}), {}},
        LineCase {"low byte without its high byte", " p 00011 00136", {}, {}},
        LineCase {"filter read", " a 00016", {}, {{Field::Filter, 16}}},
        LineCase {"filter echo", " A 00008", {}, {{Field::Filter, 8}}},
        LineCase {"status", " p 00007 00003", {}, {{Field::AutoCalStatus, 3}}},
        LineCase {"proportion", " p 00016 00050", {}, {{Field::Proportion, 50}}},
        LineCase {"parameter read without its value", " p 00005", {}, {}},
        LineCase {"hidden pair low byte", " p 00013 00244", {}, {}},
        LineCase {"memory 69 stored", " R 00069 00005", {}, {}},
        LineCase {"memory 82 reads 83", " R 00082 00001", texts({"R 83\r\n"}), {}},
        LineCase {"memory 84 reads 85", " R 00084 00000", texts({"R 85\r\n"}), {}},
        LineCase {"echo of a low byte reads the pair back", " P 00011 00136", texts({"p 10\r\n"}), {}},
        LineCase {"echo of 04 reads 03", " P 00004 00064", texts({"p 03\r\n"}), {}},
        LineCase {"echo of 18 reads 17", " P 00018 00100", texts({"p 17\r\n"}), {}},
        LineCase {"echo of proportion reads it", " P 00016 00050", texts({"p 16\r\n"}), {}},
        LineCase {"echo of status", " P 00007 00001", {}, {}},
        LineCase {"echo of a high byte nobody wrote", " P 00010 00019", texts({"p 10\r\n"}), {}},
        LineCase {"echo address from positions 4 to 8", " P 0001100136", texts({"p 10\r\n"}), {}},
        LineCase {"memory write line not answered", " W 00082 00005", {}, {}},
        LineCase {"recognised keys ignored", " V 00001 T 00220 H 00045 @ 00103", {}, {}},
        LineCase {"unknown key", " Q 00001", {}, {}}, LineCase {"no leading space", "Z 00412", {}, {}},
        LineCase {"key without value", " Z", {}, {}}),
    ByCaseName());

// expectWrite sets the low byte still to send for a pair: 5000 = 19 × 256 + 136, so the echo of
// high byte 19 at address 10 sends "P 11 136".
TEST(Co2ParserPairs, EchoOfHighByteSendsTheLowByteOfTheSameWrite)
{
    Co2Parser parser;
    parser.expectWrite(co2::kAmbientHigh, 136);
    EXPECT_EQ(parser.parseLine(QStringLiteral(" P 00010 00019")).commands, texts({"P 11 136\r\n"}));
    // Sent once; a repeated echo reads back instead of writing again.
    EXPECT_EQ(parser.parseLine(QStringLiteral(" P 00010 00019")).commands, texts({"p 10\r\n"}));
}

// Replies are paired by address, not by arrival: 19 × 256 + 136 = 5000 for the ambient pair 10/11,
// and 54 × 256 + 0 = 13824 for the interval pair 05/06.
TEST(Co2ParserPairs, ReadBacksThatInterleaveKeepTheirHighBytes)
{
    Co2Parser parser;
    // "p 10" and "p 05" both on the line before either low byte came back.
    std::vector<Update> shown;
    for (const char *line : {" p 00010 00019", " p 00005 00054", " p 00011 00136", " p 00006 00000"}) {
        const co2::LineReaction r = parser.parseLine(QString::fromLatin1(line));
        shown.insert(shown.end(), r.updates.begin(), r.updates.end());
    }
    EXPECT_EQ(shown, (std::vector<Update> {{Field::Ambient, 5000}, {Field::Interval, 13824}}));
}

// The low byte 0 given to expectWrite must outlast the read and memory replies in between; R 82
// leads to R 83, and both memory replies are stored by address.
TEST(Co2ParserPairs, ReadRepliesDoNotChangeTheByteAWriteStillHasToSend)
{
    Co2Parser parser;
    parser.expectWrite(co2::kIntervalHigh, 0);
    for (const char *line : {" R 00069 00005", " p 00010 00001", " p 00011 00144", " R 00082 00001", " R 00083 00044"})
        parser.parseLine(QString::fromLatin1(line));
    EXPECT_EQ(parser.parseLine(QStringLiteral(" P 00005 00054")).commands, texts({"P 06 0\r\n"}));
    EXPECT_EQ(parser.memoryByte(69), 5);
    EXPECT_EQ(parser.memoryByte(83), 44);
}

// --- arrivals: lines cut out of the bytes ---------------------------------

struct ArrivalCase
{
    const char *name;
    std::vector<QByteArray> arrivals;
    QStringList lines; // parsed, in order
    QByteArray left; // still in the buffer
};

class ParseInput : public ::testing::TestWithParam<ArrivalCase>
{
};

// Feeds each arrival in turn, collects the line of every reaction, and checks the bytes still
// waiting for a line end.
TEST_P(ParseInput, ParsesEveryCompleteLine)
{
    Co2Parser parser;
    QStringList lines;
    for (const QByteArray &bytes : GetParam().arrivals)
        for (const co2::LineReaction &r : parser.Co2ParseInput(bytes))
            lines << r.line;
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_EQ(parser.Co2LineBuffer(), GetParam().left);
}

// LF ends a line with or without a CR before it, empty lines give no reaction, and a tail without
// a line end stays buffered for the next arrival; a run longer than kMaxLineLength with no line
// end is dropped.
INSTANTIATE_TEST_SUITE_P(Co2, ParseInput,
    ::testing::Values(ArrivalCase {"one line", {" Z 00412 z 00398\r\n"}, texts({" Z 00412 z 00398"}), {}},
        ArrivalCase {"two lines in one arrival", {" p 00010 00019\r\n p 00011 00136\r\n"},
            texts({" p 00010 00019", " p 00011 00136"}), {}},
        ArrivalCase {"line split across arrivals", {" p 000", "10 00019\r", "\n"}, texts({" p 00010 00019"}), {}},
        ArrivalCase {"unfinished tail kept", {" Z 00412\r\n Z 004"}, texts({" Z 00412"}), " Z 004"},
        ArrivalCase {"line feed first", {"\n Z 00412\r\n"}, texts({" Z 00412"}), {}},
        ArrivalCase {"empty lines skipped", {"\r\n\r\n a 00016\r\n\n"}, texts({" a 00016"}), {}},
        ArrivalCase {"line feed without carriage return", {" a 00016\n"}, texts({" a 00016"}), {}},
        ArrivalCase {"overlong noise dropped", {QByteArray(Co2Parser::kMaxLineLength + 1, 'x')}, {}, {}}),
    ByCaseName());

// Each complete line gets its own reaction in arrival order: the first sends the low-byte read,
// and the second updates the level, which also lands in Co2Level.
TEST(Co2ParserInput, TwoLinesInOneArrivalBothAct)
{
    Co2Parser parser;
    const auto reactions = parser.Co2ParseInput(" p 00010 00019\r\n Z 00412 z 00398\r\n");
    ASSERT_EQ(reactions.size(), 2u);
    EXPECT_EQ(reactions[0].commands, texts({"p 11\r\n"}));
    EXPECT_EQ(reactions[1].updates, (std::vector<Update> {{Field::Level, 412}}));
    EXPECT_EQ(parser.Co2Level, 412);
}

// --- the page on the link --------------------------------------------------

class Co2PageTest : public LinkFixture
{
protected:
    // Everything written since the last call.
    QStringList fresh()
    {
        // sent() holds all that the fake port received; m_seen marks how much of it earlier calls
        // already returned.
        const QStringList all = sent();
        const QStringList out = all.mid(m_seen);
        m_seen = all.size();
        return out;
    }
    // Bytes from the sensor, delivered through the fake port as if they had arrived on the line.
    void sensor(const char *bytes) { fake->receive(QByteArray(bytes)); }
    // Drives the page's read sequence by hand, one tick per call, in place of its timer.
    void readTicks(int n)
    {
        for (int i = 0; i < n; ++i)
            page.readTick();
    }

    // Built on the fixture's link, so every send goes to the fake port.
    Co2Page page {link};
    qsizetype m_seen = 0;
};

TEST_F(Co2PageTest, EnteringSendsPassThroughAndTheReadSequence)
{
    QSignalSpy finished(&page, &Co2Page::readFinished);
    // Entering turns on the link's pass-through and sends ":SZ#" at once; the read sequence then
    // waits for ticks.
    page.enter();
    EXPECT_TRUE(link.Co2PassThrough);
    EXPECT_EQ(fresh(), texts({":SZ#"}));
    readTicks(1); // -2: the buffer is emptied, nothing is sent
    EXPECT_TRUE(fresh().isEmpty());
    // These seventeen ticks give fourteen commands, from "K 0" to "K 1", with "p 10" sent twice;
    // afterwards the step is -1 and readFinished has fired once.
    readTicks(17); // 0..16
    EXPECT_EQ(fresh(),
        texts({"K 0\r\n", "a\r\n", "p 16\r\n", "p 10\r\n", "p 05\r\n", "p 03\r\n", "p 07\r\n", "p 08\r\n", "p 10\r\n",
            "p 12\r\n", "R 69\r\n", "@\r\n", "*\r\n", "K 1\r\n"}));
    EXPECT_EQ(page.Co2ReadStep, -1);
    EXPECT_EQ(finished.count(), 1);
    readTicks(3);
    EXPECT_TRUE(fresh().isEmpty()) << "the sequence has ended";
}

TEST_F(Co2PageTest, StartingAReadEmptiesTheShownFieldsAndTheLineBuffer)
{
    page.enter();
    // The partial " Z 0041" stays buffered; the complete lines give filter 16 and, from 54 × 256 +
    // 0 = 13824, an interval of 13824 / 1728 = 8 days.
    sensor(" a 00016\r\n p 00005 00054\r\n p 00006 00000\r\n p 00007 00001\r\n Z 0041");
    EXPECT_EQ(page.fields().CO2Text1, QStringLiteral("16"));
    EXPECT_EQ(page.fields().CO2Text9, QStringLiteral("8"));
    // Co2StartRead clears the shown fields; the hidden raw interval in CO2Text4 and the status
    // combo keep their values.
    page.Co2StartRead();
    EXPECT_TRUE(page.fields().CO2Text1.isEmpty());
    EXPECT_TRUE(page.fields().CO2Text9.isEmpty());
    EXPECT_EQ(page.fields().CO2Text4, QStringLiteral("13824")) << "the raw fields stay";
    EXPECT_EQ(page.fields().CO2Combo1, 1);
    // After one tick the partial line is gone from the parser's buffer.
    readTicks(1);
    EXPECT_TRUE(page.passThrough().parser().Co2LineBuffer().isEmpty());
}

TEST_F(Co2PageTest, RepliesFillTheFields)
{
    page.enter();
    // No ticks here: the fields fill from the sensor lines alone, and each high-byte reply sends
    // its low-byte read at once.
    sensor(" Z 00412 z 00398\r\n a 00016\r\n p 00016 00050\r\n p 00010 00001\r\n p 00011 00144\r\n");
    sensor(" p 00005 00054\r\n p 00006 00000\r\n p 00003 00047\r\n p 00004 00064\r\n p 00007 00005\r\n");
    sensor(" p 00008 00001\r\n p 00009 00244\r\n p 00017 00000\r\n p 00018 00100\r\n");
    const Co2Fields &f = page.fields();
    EXPECT_EQ(f.CO2ppmLabel, QStringLiteral("412"));
    EXPECT_EQ(f.CO2Text1, QStringLiteral("16"));
    EXPECT_EQ(f.CO2Text10, QStringLiteral("50"));
    // Ambient 1 × 256 + 144 = 400.
    EXPECT_EQ(f.CO2Text2, QStringLiteral("400"));
    EXPECT_EQ(f.CO2Text4, QStringLiteral("13824"));
    EXPECT_EQ(f.CO2Text9, QStringLiteral("8"));
    // Raw initial interval 47 × 256 + 64 = 12096.
    EXPECT_EQ(f.CO2Text3, QStringLiteral("12096"));
    EXPECT_EQ(f.CO2Text8, QStringLiteral("1")) << "(13824 - 12096) / 1728";
    EXPECT_EQ(f.CO2Combo1, 1) << "status 5 is enabled";
    // Concentration 1 × 256 + 244 = 500.
    EXPECT_EQ(f.CO2Text6, QStringLiteral("500"));
    EXPECT_EQ(f.CO2Text11, QStringLiteral("100"));
    // The follow-up reads went out at once, between the sequence's steps.
    EXPECT_EQ(fresh(), texts({":SZ#", "p 11\r\n", "p 06\r\n", "p 04\r\n", "p 09\r\n", "p 18\r\n"}));
}

TEST_F(Co2PageTest, StatusValuesOtherThanOddOnesShowDisabled)
{
    page.enter();
    // Odd status values 7 and 3 show the combo enabled (1); even values 2 and 0 show it disabled
    // (0).
    for (const auto &[line, combo] : std::vector<std::pair<const char *, int>> {{" p 00007 00007\r\n", 1},
             {" p 00007 00002\r\n", 0}, {" p 00007 00003\r\n", 1}, {" p 00007 00000\r\n", 0}}) {
        sensor(line);
        EXPECT_EQ(page.fields().CO2Combo1, combo) << line;
    }
}

TEST_F(Co2PageTest, TrafficIsLoggedAsSentAndAsReceived)
{
    page.enter();
    readTicks(2);
    sensor(" K 00000\r\n");
    // The sent text keeps its own CRLF, so "K 0" is followed by an empty log line; the received
    // line keeps its leading space after "[Rx] ".
    EXPECT_TRUE(link.log.text().endsWith(QStringLiteral("[Tx] :SZ#\r\n[Tx] K 0\r\n\r\n[Rx]  K 00000\r\n")))
        << link.log.text().toStdString();
}

TEST_F(Co2PageTest, LeavingSendsStreamModeThenLeaveAndStopsBothSequences)
{
    page.enter();
    readTicks(3);
    // Update all and an ambient write are started, so both sequences are running when the page is
    // left.
    page.CO2Button_Click(Co2Page::UpdateAll);
    Co2Fields typed = page.fields();
    typed.CO2Text2 = QStringLiteral("450");
    page.CO2Button_Click(Co2Page::WriteAmbient, typed);
    fresh();
    page.leave();
    // Leaving sends stream mode "K 1", then "!", and turns the link's pass-through off.
    EXPECT_EQ(fresh(), texts({"K 1\r\n", "!"}));
    EXPECT_FALSE(link.Co2PassThrough);
    // Neither sequence sends anything after the leave, however many ticks follow.
    readTicks(20);
    for (int i = 0; i < 5; ++i)
        page.writeTick();
    EXPECT_TRUE(fresh().isEmpty()) << "no sensor command reaches the controller after the leave";
    // The controller's replies go to the queue again.
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // The reply now goes to the queue: its value 0E000010 is stored as the word 0x1000000E, its
    // bytes in reverse order, and the queue returns to idle.
    fake->receive("!R010E000010#");
    EXPECT_EQ(link.QueuePos, DeviceLink::kIdle);
    EXPECT_EQ(link.tables.RTable[1], 0x1000000E);
}

TEST_F(Co2PageTest, LeavingTwiceSendsTheLeaveOnce)
{
    page.enter();
    page.leave();
    fresh();
    // The second leave finds the page already left and sends nothing.
    page.leave();
    EXPECT_TRUE(fresh().isEmpty());
}

TEST_F(Co2PageTest, AClosedPortIsOpenedAndTheTextStillSent)
{
    link.closePort();
    // enter() opens a closed port before sending ":SZ#".
    page.enter();
    EXPECT_TRUE(link.isPortOpen());
    EXPECT_EQ(fresh(), texts({":SZ#"}));
}

TEST_F(Co2PageTest, AnUnopenablePortOwesTheLeaveUntilItCanBeSent)
{
    page.enter();
    fresh();
    fake->refuseOpen = {PortOpenError::NotFound, QStringLiteral("gone")};
    // With the reopen refused, the hang-up turns pass-through off and records the leave as owed,
    // not sent.
    fake->hangUp();
    EXPECT_FALSE(link.Co2PassThrough);
    EXPECT_TRUE(page.passThrough().leaveOwed());
    EXPECT_TRUE(fresh().isEmpty());
    fake->refuseOpen = {};
    // Once the port can open, leave() sends the owed "K 1" and "!" and clears the debt.
    page.leave();
    EXPECT_EQ(fresh(), texts({"K 1\r\n", "!"}));
    EXPECT_FALSE(page.passThrough().leaveOwed());
}

// --- buttons -----------------------------------------------------------------

struct ButtonCase
{
    const char *name;
    int button;
    std::function<void(Co2Fields &)> type; // what the user typed
    const char *queued; // the pending command; nullptr: nothing happens
    const char *echo; // the sensor's echo of it
    const char *followUp; // what the parser sends on the echo
    bool limited;
};

class Co2Button : public Co2PageTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(Co2Button, QueuesItsWriteAndCompletesIt)
{
    const ButtonCase &c = GetParam();
    page.enter();
    fresh();
    Co2Fields typed = page.fields();
    c.type(typed);
    // CO2Button_Click takes the typed fields and returns whether it acted and whether the value
    // had to be limited.
    const Co2ButtonResult result = page.CO2Button_Click(c.button, typed);
    // A button with nothing to queue changes nothing: no write step starts, and ticks send
    // nothing.
    if (!c.queued) {
        EXPECT_FALSE(result.acted);
        EXPECT_EQ(page.Co2WriteStep, -1);
        for (int i = 0; i < 4; ++i)
            page.writeTick();
        EXPECT_TRUE(fresh().isEmpty());
        return;
    }
    EXPECT_TRUE(result.acted);
    EXPECT_EQ(result.limited, c.limited);
    EXPECT_EQ(page.Co2PendingCmd, QLatin1String(c.queued));
    // The first tick sends "K 0", the second sends the pending command.
    page.writeTick();
    page.writeTick();
    EXPECT_EQ(fresh(), QStringList({QStringLiteral("K 0\r\n"), QLatin1String(c.queued)}));
    // The echo makes the parser send the pair's low byte, or a read-back where the case gives one.
    sensor(c.echo);
    EXPECT_EQ(fresh(), c.followUp ? QStringList {QLatin1String(c.followUp)} : QStringList {});
    QSignalSpy written(&page, &Co2Page::writeFinished);
    // The next tick returns to stream mode, signals writeFinished, and starts a read-back at step
    // -2.
    page.writeTick();
    EXPECT_EQ(fresh(), texts({"K 1\r\n"}));
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(page.Co2ReadStep, -2) << "the read-back starts";
}

// Builds a typing action that sets one text field through a pointer to member; the captured text
// must outlive the case, as string literals do.
const auto setField = [](QString Co2Fields::*field, const char *text) {
    return [field, text](Co2Fields &f) { f.*field = QString::fromLatin1(text); };
};

// Values are sent as high byte, then low byte. 402.5 rounds to 402 = 1 × 256 + 146. 1.9999 days ×
// 1728 = 3455.8 is floored to 3455 = 13 × 256 + 127. 40 days gives 69120, above 65535, so it is
// limited to 255, 255. A threshold of 1200 is limited to 1000 = 3 × 256 + 232. A proportion write
// is followed by a read of address 16, not by a second byte.
INSTANTIATE_TEST_SUITE_P(Co2, Co2Button,
    ::testing::Values(
        ButtonCase {"ambient 6000 is written as 5000", Co2Page::WriteAmbient, setField(&Co2Fields::CO2Text2, "6000"),
            "P 10 19\r\n", " P 00010 00019\r\n", "P 11 136\r\n", true},
        ButtonCase {"ambient half rounds to even", Co2Page::WriteAmbient, setField(&Co2Fields::CO2Text2, "402.5"),
            "P 10 1\r\n", " P 00010 00001\r\n", "P 11 146\r\n", false},
        ButtonCase {"ambient negative is 0", Co2Page::WriteAmbient, setField(&Co2Fields::CO2Text2, "-3"), "P 10 0\r\n",
            " P 00010 00000\r\n", "P 11 0\r\n", true},
        ButtonCase {"ambient not a number", Co2Page::WriteAmbient, setField(&Co2Fields::CO2Text2, "4OO"), nullptr,
            nullptr, nullptr, false},
        ButtonCase {"interval 8 days", Co2Page::WriteInterval, setField(&Co2Fields::CO2Text9, "8"), "P 05 54\r\n",
            " P 00005 00054\r\n", "P 06 0\r\n", false},
        ButtonCase {"interval days are floored", Co2Page::WriteInterval, setField(&Co2Fields::CO2Text9, "1.9999"),
            "P 05 13\r\n", " P 00005 00013\r\n", "P 06 127\r\n", false},
        ButtonCase {"interval beyond 16 bits", Co2Page::WriteInterval, setField(&Co2Fields::CO2Text9, "40"),
            "P 05 255\r\n", " P 00005 00255\r\n", "P 06 255\r\n", true},
        ButtonCase {"initial 1 day of 13824", Co2Page::WriteInitialInterval,
            [](Co2Fields &f) {
                // The initial interval counts down from the raw interval in the hidden field:
                // 13824 − 1 × 1728 = 12096 = 47 × 256 + 64.
                f.CO2Text8 = QStringLiteral("1");
                f.CO2Text4 = QStringLiteral("13824");
            },
            "P 03 47\r\n", " P 00003 00047\r\n", "P 04 64\r\n", false},
        ButtonCase {"initial longer than the interval", Co2Page::WriteInitialInterval,
            [](Co2Fields &f) {
                // 9 × 1728 = 15552 exceeds 13824, so the result is limited to 0.
                f.CO2Text8 = QStringLiteral("9");
                f.CO2Text4 = QStringLiteral("13824");
            },
            "P 03 0\r\n", " P 00003 00000\r\n", "P 04 0\r\n", true},
        ButtonCase {"initial without a raw interval", Co2Page::WriteInitialInterval,
            [](Co2Fields &f) {
                // Without a raw interval there is nothing to count from, so no write is queued.
                f.CO2Text8 = QStringLiteral("1");
                f.CO2Text4.clear();
            },
            nullptr, nullptr, nullptr, false},
        ButtonCase {"concentration 400", Co2Page::WriteConcentration, setField(&Co2Fields::CO2Text6, "400"),
            "P 08 1\r\n", " P 00008 00001\r\n", "P 09 144\r\n", false},
        ButtonCase {"threshold limited to 1000", Co2Page::WriteThreshold, setField(&Co2Fields::CO2Text11, "1200"),
            "P 17 3\r\n", " P 00017 00003\r\n", "P 18 232\r\n", true},
        ButtonCase {"proportion 0 is 1", Co2Page::WriteProportion, setField(&Co2Fields::CO2Text10, "0"), "P 16 1\r\n",
            " P 00016 00001\r\n", "p 16\r\n", true},
        ButtonCase {"proportion 300 is 255", Co2Page::WriteProportion, setField(&Co2Fields::CO2Text10, "300"),
            "P 16 255\r\n", " P 00016 00255\r\n", "p 16\r\n", true},
        ButtonCase {"filter as typed", Co2Page::WriteFilter, setField(&Co2Fields::CO2Text1, " 8 "), "A 8\r\n",
            " A 00008\r\n", nullptr, false},
        ButtonCase {"filter with a command behind it", Co2Page::WriteFilter, setField(&Co2Fields::CO2Text1, "8 G"),
            nullptr, nullptr, nullptr, false},
        ButtonCase {"status enabled", Co2Page::WriteStatus, [](Co2Fields &f) { f.CO2Combo1 = 1; }, "P 07 1\r\n",
            " P 00007 00001\r\n", nullptr, false},
        ButtonCase {"status disabled", Co2Page::WriteStatus, [](Co2Fields &f) { f.CO2Combo1 = 0; }, "P 07 0\r\n",
            " P 00007 00000\r\n", nullptr, false},
        ButtonCase {"no status chosen", Co2Page::WriteStatus, [](Co2Fields &f) { f.CO2Combo1 = -1; }, nullptr, nullptr,
            nullptr, false},
        ButtonCase {"no such button", 6, [](Co2Fields &) {}, nullptr, nullptr, nullptr, false}),
    ByCaseName());

TEST_F(Co2PageTest, IntervalWriteShowsTheRawValueInItsHiddenField)
{
    page.enter();
    Co2Fields typed = page.fields();
    typed.CO2Text9 = QStringLiteral("8");
    // An interval write also stores its raw value, 8 × 1728 = 13824, in the hidden CO2Text4 that
    // the initial-interval button reads.
    page.CO2Button_Click(Co2Page::WriteInterval, typed);
    EXPECT_EQ(page.fields().CO2Text4, QStringLiteral("13824"));
    typed = page.fields();
    typed.CO2Text8 = QStringLiteral("1");
    // The initial write stores 13824 − 1728 = 12096 in the hidden CO2Text3.
    page.CO2Button_Click(Co2Page::WriteInitialInterval, typed);
    EXPECT_EQ(page.fields().CO2Text3, QStringLiteral("12096"));
}

TEST_F(Co2PageTest, ImmediateButtonsSendAtOnceOutsideTheCommandModeWindow)
{
    page.enter();
    fresh();
    const struct
    {
        int button;
        const char *sent;
    } cases[] = {{Co2Page::Calibrate, "G\r\n"}, {Co2Page::CommandMode, "K 0\r\n"}, {Co2Page::StreamMode, "K 1\r\n"}};
    for (const auto &c : cases) {
        // Calibrate and the two mode buttons send at once without the "K 0"/"K 1" window, so no
        // write step starts.
        EXPECT_TRUE(page.CO2Button_Click(c.button).acted);
        EXPECT_EQ(fresh(), QStringList {QLatin1String(c.sent)}) << c.sent;
        EXPECT_EQ(page.Co2WriteStep, -1);
    }
}

TEST_F(Co2PageTest, AWriteStartedDuringAReadCompletesWithItsOwnLowByte)
{
    page.enter();
    readTicks(5); // -2, 0 "K 0", 1 "a", 2 "p 16", 3 "p 10"
    Co2Fields typed = page.fields();
    typed.CO2Text9 = QStringLiteral("8"); // 13824: high 54, low 0
    page.CO2Button_Click(Co2Page::WriteInterval, typed);
    fresh();
    // The read's replies, R 69's among them, arrive before the write's echo.
    sensor(" p 00016 00050\r\n p 00010 00001\r\n");
    page.writeTick();
    readTicks(1);
    sensor(" p 00011 00144\r\n R 00069 00005\r\n");
    page.writeTick();
    readTicks(1);
    fresh();
    // The echo of the write's high byte sends the write's own low byte 0, not a byte taken from
    // the read's replies, while the read's ambient reply still shows 400.
    sensor(" P 00005 00054\r\n");
    EXPECT_EQ(fresh(), texts({"P 06 0\r\n"}));
    EXPECT_EQ(page.fields().CO2Text2, QStringLiteral("400"));
}

// --- leaving between a value's two bytes ---------------------------------------

// The ambient concentration 1234 (high 4, low 210) with its high byte out and
// no echo yet; the sensor reported 400 (high 1) before when `reported`.
class Co2PairLeave : public Co2PageTest
{
protected:
    // The two ticks send "K 0" and "P 10 4"; the ambient pair then stays open until its echo
    // allows "P 11 210".
    void highByteOut(bool reported)
    {
        page.enter();
        if (reported)
            sensor(" p 00010 00001\r\n p 00011 00144\r\n");
        Co2Fields typed = page.fields();
        typed.CO2Text2 = QStringLiteral("1234");
        ASSERT_TRUE(page.CO2Button_Click(Co2Page::WriteAmbient, typed).acted);
        page.writeTick();
        page.writeTick();
        ASSERT_EQ(page.openPairs(), std::vector<int> {co2::kAmbientHigh});
        fresh();
    }
};

struct PairLeaveCase
{
    const char *name;
    bool reported; // the sensor reported the pair before the write
    const char *echo; // what the sensor sends during the wait; nullptr: nothing
    QStringList sent; // from the leave on
};

class Co2PairLeaveCases : public Co2PairLeave, public ::testing::WithParamInterface<PairLeaveCase>
{
};

TEST_P(Co2PairLeaveCases, FinishesThePairBeforeLeaving)
{
    const PairLeaveCase &c = GetParam();
    highByteOut(c.reported);
    QSignalSpy left(&page, &Co2Page::left);
    // startLeave returns false while a pair's echo is still owed; the leave is held back and
    // pass-through stays on.
    EXPECT_FALSE(page.startLeave());
    EXPECT_TRUE(fresh().isEmpty()) << "nothing goes out while the echo may still come";
    EXPECT_TRUE(link.Co2PassThrough);
    page.readTick();
    page.writeTick();
    EXPECT_TRUE(fresh().isEmpty()) << "the sequences stopped";
    // Either the echo arrives or the pair wait runs out; each one ends the held leave.
    if (c.echo)
        sensor(c.echo);
    else
        page.pairWaitExpired();
    EXPECT_EQ(fresh(), c.sent);
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(link.Co2PassThrough);
    EXPECT_FALSE(page.leaving());
    // A late expiry or echo after the leave must send nothing more.
    page.pairWaitExpired();
    sensor(" P 00010 00004\r\n");
    EXPECT_TRUE(fresh().isEmpty()) << "nothing after the leave";
}

// On expiry with an old value known, the old high byte 1 is written back; with none known, the new
// value is written whole, 4 then 210.
INSTANTIATE_TEST_SUITE_P(Co2, Co2PairLeaveCases,
    ::testing::Values(PairLeaveCase {"echo in time sends the low byte", true, " P 00010 00004\r\n",
                          texts({"P 11 210\r\n", "K 1\r\n", "!"})},
        PairLeaveCase {"no echo writes the old high byte back", true, nullptr, texts({"P 10 1\r\n", "K 1\r\n", "!"})},
        PairLeaveCase {"no echo and no old value writes the new value whole", false, nullptr,
            texts({"P 10 4\r\n", "P 11 210\r\n", "K 1\r\n", "!"})}),
    ByCaseName());

TEST_F(Co2PairLeave, LeaveWaitsInTheEventLoopAtMostThePairWait)
{
    highByteOut(true);
    // With a 30 ms pair wait, leave() blocks in the event loop until the wait runs out, then
    // writes the old high byte.
    page.setPairWait(std::chrono::milliseconds(30));
    QElapsedTimer clock;
    clock.start();
    page.leave();
    EXPECT_GE(clock.elapsed(), 30);
    EXPECT_EQ(fresh(), texts({"P 10 1\r\n", "K 1\r\n", "!"}));

    // The echo arriving during the wait ends it at once.
    highByteOut(true);
    // The echo comes from a timer 5 ms in, which can only fire because leave() runs the event
    // loop; the 10 s bound is well below the 20 s wait.
    QTimer::singleShot(5, [this] { sensor(" P 00010 00004\r\n"); });
    page.setPairWait(std::chrono::seconds(20));
    clock.restart();
    page.leave();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(fresh(), texts({"P 11 210\r\n", "K 1\r\n", "!"}));
}

TEST_F(Co2PageTest, AWriteQueuedButNotSentLeavesAtOnceAndItsEchoIsNotAnswered)
{
    page.enter();
    Co2Fields typed = page.fields();
    typed.CO2Text2 = QStringLiteral("1234");
    page.CO2Button_Click(Co2Page::WriteAmbient, typed);
    // With only "K 0" sent, no echo can come, so startLeave returns true and leaves at once, and
    // no low byte stays pending for the pair.
    page.writeTick(); // "K 0"; the high byte is still to come
    fresh();
    EXPECT_TRUE(page.startLeave());
    EXPECT_EQ(fresh(), texts({"K 1\r\n", "!"}));
    EXPECT_FALSE(page.passThrough().parser().pendingLowByte(co2::kAmbientHigh));
}

// --- a lost port --------------------------------------------------------------

TEST_F(Co2PairLeave, ALostPortStopsThePageUntilItIsEnteredAgain)
{
    highByteOut(true);
    // Starts from a half-written pair with a read also running.
    page.Co2StartRead();
    QSignalSpy activity(&page, &Co2Page::activeChanged);
    // The hang-up deactivates the page once, stops both sequences and drops the open pair.
    fake->hangUp();
    EXPECT_FALSE(page.active());
    ASSERT_EQ(activity.count(), 1);
    EXPECT_FALSE(activity[0][0].toBool());
    EXPECT_FALSE(page.readRunning());
    EXPECT_FALSE(page.writeRunning());
    EXPECT_TRUE(page.openPairs().empty());

    // The port comes back; the controller behind it hears no sensor command.
    ASSERT_TRUE(link.openPort().ok());
    // After the port reopens, ticks, a late echo, buttons and an expiry all send nothing until
    // enter() is called.
    for (int i = 0; i < 20; ++i) {
        page.readTick();
        page.writeTick();
    }
    sensor(" P 00010 00004\r\n");
    Co2Fields typed = page.fields();
    typed.CO2Text2 = QStringLiteral("500");
    EXPECT_FALSE(page.CO2Button_Click(Co2Page::WriteAmbient, typed).acted);
    EXPECT_FALSE(page.CO2Button_Click(Co2Page::Calibrate).acted);
    page.pairWaitExpired();
    EXPECT_TRUE(fresh().isEmpty());

    // Entering again: the pass-through and the read, as on a first visit.
    page.enter();
    EXPECT_TRUE(page.active());
    // Step -2 sends nothing; step 0 sends "K 0".
    page.readTick();
    page.readTick();
    EXPECT_EQ(fresh(), texts({":SZ#", "K 0\r\n"}));
}

TEST_F(Co2PageTest, UpdateAllOnAPageThatWasLeftEntersItAgain)
{
    page.enter();
    page.leave();
    fresh();
    // Update all on a left page enters it again, so ":SZ#" goes out first.
    EXPECT_TRUE(page.CO2Button_Click(Co2Page::UpdateAll).acted);
    EXPECT_TRUE(page.active());
    EXPECT_EQ(fresh(), texts({":SZ#"}));
}

// --- controller commands while the page holds the pass-through ----------------------

struct ControllerCommandCase
{
    const char *name;
    std::function<void(DeviceLink &)> send;
    const char *command;
};

class Co2ControllerCommand : public Co2PairLeave, public ::testing::WithParamInterface<ControllerCommandCase>
{
};

TEST_P(Co2ControllerCommand, LeavesThePassThroughFirst)
{
    page.enter();
    fresh();
    // A controller command sent during pass-through first leaves it with "K 1" and "!", then goes
    // out itself.
    GetParam().send(link);
    EXPECT_EQ(
        fresh(), QStringList({QStringLiteral("K 1\r\n"), QStringLiteral("!"), QLatin1String(GetParam().command)}));
    EXPECT_FALSE(link.Co2PassThrough);
    // The controller's reply reaches the link's reply path, not the sensor parser.
    const QByteArray reply = QByteArray(GetParam().command).replace(':', '!');
    fake->receive(reply);
    EXPECT_TRUE(link.log.text().contains(QStringLiteral("[Rx] ") + QString::fromLatin1(reply)))
        << link.log.text().toStdString();
}

TEST_P(Co2ControllerCommand, FinishesAHalfWrittenValueFirst)
{
    highByteOut(true);
    // The echo comes from a timer 5 ms in, so the controller send must wait in the event loop for
    // the pair and send "P 11 210" first.
    QTimer::singleShot(5, [this] { sensor(" P 00010 00004\r\n"); });
    GetParam().send(link);
    EXPECT_EQ(fresh(),
        QStringList({QStringLiteral("P 11 210\r\n"), QStringLiteral("K 1\r\n"), QStringLiteral("!"),
            QLatin1String(GetParam().command)}));
}

INSTANTIATE_TEST_SUITE_P(Co2, Co2ControllerCommand,
    ::testing::Values(
        ControllerCommandCase {"a sequence", [](DeviceLink &l) { l.loadQueue({QStringLiteral(":R01#")}, 1); }, ":R01#"},
        ControllerCommandCase {"a single command", [](DeviceLink &l) { l.SendMsg(QStringLiteral(":SD#")); }, ":SD#"}),
    ByCaseName());

TEST_F(Co2PageTest, AControllerSequenceSendsALeaveStillOwedFirst)
{
    page.enter();
    // The hang-up leaves a leave owed; the next controller sequence sends it before its own
    // command.
    fake->hangUp();
    ASSERT_TRUE(page.passThrough().leaveOwed());
    fresh();
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    EXPECT_EQ(fresh(), texts({"K 1\r\n", "!", ":R01#"}));
    EXPECT_FALSE(page.passThrough().leaveOwed());
}

// --- closing -------------------------------------------------------------------

TEST_F(Co2PageTest, LeavingAlwaysSendsTheLeaveWheneverThePortIsOpen)
{
    // The page is never entered here: Always still sends the leave on an open port, IfEntered
    // sends nothing, and a closed port gets nothing and is not reopened.
    const struct
    {
        const char *name;
        Co2PassThrough::Leave when;
        bool portOpen;
        QStringList sent;
    } cases[] = {
        {"asked always, port open", Co2PassThrough::Leave::Always, true, texts({"K 1\r\n", "!"})},
        {"only if entered", Co2PassThrough::Leave::IfEntered, true, {}},
        {"port closed", Co2PassThrough::Leave::Always, false, {}},
    };
    for (const auto &c : cases) {
        if (c.portOpen)
            ASSERT_TRUE(link.openPort().ok());
        else
            link.closePort();
        fresh();
        page.leave(c.when);
        EXPECT_EQ(fresh(), c.sent) << c.name;
        EXPECT_EQ(link.isPortOpen(), c.portOpen) << c.name << ": a closed port stays closed";
    }
}

// --- "Update all" --------------------------------------------------------------------

TEST_F(Co2PageTest, UpdateAllShowsOnlyWhatTheSensorReported)
{
    page.enter();
    // The sensor reports status 1, proportion 50 and concentration 1 × 256 + 144 = 400; threshold
    // and ambient are never reported.
    sensor(" p 00007 00001\r\n p 00016 00050\r\n p 00008 00001\r\n p 00009 00144\r\n");
    Co2Fields typed = page.fields();
    typed.CO2Combo1 = 0;
    typed.CO2Text10 = QStringLiteral("9"); // proportion, reported 50
    typed.CO2Text11 = QStringLiteral("700"); // threshold, never reported
    typed.CO2Text2 = QStringLiteral("777"); // ambient, never reported
    typed.CO2Text6 = QStringLiteral("450"); // concentration, reported 400
    QSignalSpy started(&page, &Co2Page::readStarted);
    // Update all replaces typed values with what the sensor reported, blanks those never reported,
    // and starts a read that also blanks fields it reads again.
    page.CO2Button_Click(Co2Page::UpdateAll, typed);
    EXPECT_EQ(started.count(), 1);
    const Co2Fields &f = page.fields();
    EXPECT_EQ(f.CO2Combo1, 1);
    EXPECT_EQ(f.CO2Text10, QStringLiteral("50"));
    EXPECT_TRUE(f.CO2Text11.isEmpty());
    EXPECT_TRUE(f.CO2Text2.isEmpty());
    EXPECT_TRUE(f.CO2Text6.isEmpty()) << "read again";
}
