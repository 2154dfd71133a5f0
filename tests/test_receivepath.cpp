#include "link/receivepath.h"

#include <gtest/gtest.h>

using Outcome = ReceivePath::Outcome;

TEST(ReceivePath, ReplySplitAtEveryPosition)
{
    const QByteArray reply = "!R0101000000#";
    for (int cut = 1; cut < reply.size(); ++cut) {
        ReceivePath rx;
        EXPECT_EQ(rx.receive(reply.left(cut)), Outcome::Nothing) << cut;
        EXPECT_EQ(rx.receive(reply.mid(cut)), Outcome::ReplyReady) << cut;
        EXPECT_EQ(rx.RxMsg, QLatin1String(reply)) << cut;
        EXPECT_TRUE(rx.buf.isEmpty());
    }
}

TEST(ReceivePath, LeadingGarbageIsDropped)
{
    ReceivePath rx;
    EXPECT_EQ(rx.receive("xx!R01"), Outcome::Nothing);
    EXPECT_EQ(rx.buf, QByteArray("!R01"));
    EXPECT_EQ(rx.receive("01000000#"), Outcome::ReplyReady);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0101000000#"));
}

TEST(ReceivePath, CharactersWithoutStartMarkAreThrownAway)
{
    ReceivePath rx;
    EXPECT_EQ(rx.receive("?R01#junk"), Outcome::Nothing);
    EXPECT_TRUE(rx.buf.isEmpty());
    EXPECT_FALSE(rx.ReplyReady);
}

TEST(ReceivePath, TextAfterTheTerminatorWaitsForTheNextReply)
{
    ReceivePath rx;
    EXPECT_EQ(rx.receive("!R0101000000#xx!R0202000000#"), Outcome::ReplyReady);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0101000000#"));
    EXPECT_EQ(rx.receivePending(), Outcome::Nothing); // the first is not consumed yet
    rx.ReplyReady = false;
    EXPECT_EQ(rx.receivePending(), Outcome::ReplyReady);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0202000000#"));
    EXPECT_TRUE(rx.buf.isEmpty());
}

TEST(ReceivePath, ArrivalsWhileAReplyIsPendingOnlyAccumulate)
{
    ReceivePath rx;
    ASSERT_EQ(rx.receive("!R0101000000#"), Outcome::ReplyReady);
    EXPECT_EQ(rx.receive("!R0202000000#"), Outcome::Nothing);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0101000000#"));
    EXPECT_EQ(rx.buf, QByteArray("!R0202000000#"));
    // The next command's SendMsg empties the buffer: those characters are lost.
    rx.ReplyReady = false;
    rx.clearBuffer();
    EXPECT_EQ(rx.receive("#"), Outcome::Nothing);
}

TEST(ReceivePath, LineModeWantsLineFeedThenCarriageReturn)
{
    ReceivePath rx;
    rx.RawMode = true;
    EXPECT_EQ(rx.receive("ABC\r\n"), Outcome::Nothing);
    EXPECT_FALSE(rx.LineReceived);
    EXPECT_EQ(rx.receive("\r"), Outcome::LineReceived); // "\n" from before, then "\r"
    EXPECT_TRUE(rx.LineReceived);
    EXPECT_TRUE(rx.buf.isEmpty());
}

TEST(ReceivePath, LineModeDropsLongNoise)
{
    ReceivePath rx;
    rx.RawMode = true;
    EXPECT_EQ(rx.receive("0123456789"), Outcome::Nothing);
    EXPECT_EQ(rx.buf.size(), 10);
    EXPECT_EQ(rx.receive("A"), Outcome::Nothing);
    EXPECT_TRUE(rx.buf.isEmpty());
    EXPECT_EQ(rx.receive("!R0101000000#"), Outcome::Nothing); // replies are not looked for
}

struct FloodCase
{
    const char *name;
    QByteArray start; // what arrives first
    QByteArray filler; // then this, many times, with no "#"
};

class ReceivePathFlood : public ::testing::TestWithParam<FloodCase>
{
};

// A "!" that no "#" follows must not make the buffer grow without end: it
// stays within kMaxBuffered, and a reply that comes after is still taken.
TEST_P(ReceivePathFlood, BufferStaysBoundedAndTheNextReplyIsTaken)
{
    ReceivePath rx;
    rx.receive(GetParam().start);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(rx.receive(GetParam().filler), Outcome::Nothing);
        ASSERT_LE(rx.buf.size(), ReceivePath::kMaxBuffered) << "after arrival " << i;
    }
    // A "#" ends whatever was gathered (a spoiled reply the decoder drops).
    rx.receive("#");
    ASSERT_LE(rx.buf.size(), ReceivePath::kMaxBuffered);
    rx.ReplyReady = false;
    rx.clearBuffer(); // as the next command's send does
    EXPECT_EQ(rx.receive("!R0101000000#"), Outcome::ReplyReady);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0101000000#"));
}

INSTANTIATE_TEST_SUITE_P(ReceivePath, ReceivePathFlood,
    ::testing::Values(FloodCase {"StartMarkThenNoise", "!", "0123456789ABCDEF"},
        FloodCase {"ManyStartMarks", "!", "!R01"}, FloodCase {"OneByteAtATime", "!R", "0"},
        FloodCase {"WhileAReplyIsPending", "!R0101000000#!", "xyz"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceivePath, BoundLeavesRoomForSeveralReplies)
{
    // Replies are at most 13 characters; the bound keeps a late reply and
    // the awaited one that arrive together.
    EXPECT_GE(ReceivePath::kMaxBuffered, 2 * 13);
    ReceivePath rx;
    EXPECT_EQ(rx.receive("!R0101000000#!R0202000000#"), Outcome::ReplyReady);
    rx.ReplyReady = false;
    EXPECT_EQ(rx.receivePending(), Outcome::ReplyReady);
    EXPECT_EQ(rx.RxMsg, QLatin1String("!R0202000000#"));
}
