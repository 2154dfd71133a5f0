/*
 * Drives DeviceLink's command queue by hand through LinkFixture. Each test loads a sequence with
 * loadQueue, feeds controller replies through the fake port's receive and advances time with tick.
 * It then checks what was sent, QueuePos, the decoded tables, progress, the log and the signals
 * emitted. A reply advances the queue either on arrival or on the next tick. An unanswered command
 * is given up on the eighth tick: a middle entry is skipped, while the last entry ends the
 * sequence failed with QueuePos -2. Parameterised suites check that stores are held back after an
 * unconfirmed write and that the reply wait can only be lengthened.
 */
#include "link/devicelink.h"
#include "support/casename.h"
#include "support/linkfixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// The link stepped by hand: the test plays the timer and the controller.
class QueueTest : public LinkFixture
{
protected:
    // Calls tick n times, standing in for n timer periods; n of zero or less does nothing.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            link.tick();
    }
};

TEST_F(QueueTest, OneCommandAnswered)
{
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    EXPECT_EQ(sent(), QStringList {":R01#"});
    EXPECT_EQ(link.QueuePos, 0);
    fake->receive("!R0101000000#");
    // After the only reply the queue is idle at -1, and one of one command done gives the 100%
    // label.
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.tables.RTable[1], 1);
    EXPECT_EQ(link.progress.label(), QLatin1String("100%"));
    EXPECT_EQ(completed.count(), 1);
    // Twenty more ticks with the queue idle must not emit PageComplete a second time.
    ticks(20);
    EXPECT_EQ(completed.count(), 1);
}

TEST_F(QueueTest, TheReplyWaitsForTheTickWhenNotHandledOnArrival)
{
    // With arrival handling off, receive only buffers the reply and sets ReplyReady; the queue
    // moves only when tick runs.
    link.setProcessOnArrival(false);
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#")}, 2);
    fake->receive("!R0101000000#");
    EXPECT_TRUE(link.rx.ReplyReady);
    EXPECT_EQ(link.QueuePos, 0);
    EXPECT_EQ(sent().size(), 1);
    // This tick consumes the buffered reply, clears ReplyReady, advances to entry 1 and sends
    // :R02#.
    link.tick();
    EXPECT_FALSE(link.rx.ReplyReady);
    EXPECT_EQ(link.QueuePos, 1);
    EXPECT_EQ(sent(), (QStringList {":R01#", ":R02#"}));
}

TEST_F(QueueTest, UnansweredLastCommandFailsOnTheEighthTick)
{
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // Seven ticks are still within the wait, so the command stays pending at entry 0.
    ticks(7);
    EXPECT_EQ(link.QueuePos, 0);
    // The eighth tick gives the command up; as it is the last entry, the sequence fails with
    // progress reset and sequenceFailed emitted instead of PageComplete.
    link.tick();
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(link.progress.label(), QLatin1String("0%"));
    EXPECT_EQ(link.progress.barFraction(), 0.0);
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    // A failed sequence stays at -2, and the command is never resent however many ticks follow.
    ticks(50);
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(sent().size(), 1); // never repeated
}

TEST_F(QueueTest, MiddleCommandUnansweredIsSkipped)
{
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#"), QStringLiteral(":R03#")}, 3);
    fake->receive("!R0101000000#");
    EXPECT_EQ(sent().last(), QLatin1String(":R02#"));
    // Seven ticks leave :R02# pending; the eighth skips it and sends :R03#, so a middle timeout
    // does not fail the sequence.
    ticks(7);
    EXPECT_EQ(sent().size(), 2);
    link.tick();
    EXPECT_EQ(sent().last(), QLatin1String(":R03#"));
    // 67% is consistent with two of three entries passed, 2/3 rounded to the nearest percent.
    EXPECT_EQ(link.progress.label(), QLatin1String("67%"));
    fake->receive("!R0303000000#");
    EXPECT_EQ(link.QueuePos, -1);
    // Completion still fires once even though one command went unanswered.
    EXPECT_EQ(completed.count(), 1);
}

TEST_F(QueueTest, LateReplyAfterFailedEndOnlyIdles)
{
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    link.loadQueue({QStringLiteral(":R05#")}, 1);
    ticks(8);
    ASSERT_EQ(link.QueuePos, -2);
    // A reply after the failed end is still decoded, and it moves QueuePos from -2 to idle -1
    // without PageComplete or any send.
    fake->receive("!R0507000000#");
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.tables.RTable[5], 7); // still decoded
    EXPECT_EQ(completed.count(), 0);
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(QueueTest, WizardOwnedSequenceDoesNotRefreshThePage)
{
    bool wizardVisible = true;
    // The lambda captures wizardVisible by reference, so the link sees its current value; while it
    // returns true, the finished sequence ends at -1 without PageComplete.
    link.setCompletionSuppressed([&] { return wizardVisible; });
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    fake->receive("!R0101000000#");
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(completed.count(), 0);
}

TEST_F(QueueTest, ANewLoadReplacesTheRunningSequence)
{
    link.loadQueue({QStringLiteral(":A00#"), QStringLiteral(":A01#")}, 2);
    // The second load takes over at once: :I02# goes out without waiting for the reply to :A00#.
    link.loadQueue({QStringLiteral(":I02#"), QStringLiteral(":I03#")}, 2);
    // The answer to the abandoned :A00# is decoded but is not the answer to
    // :I02#; taking it as such would shift every later value by one command.
    fake->receive("!A0001000000#");
    EXPECT_EQ(link.tables.ATable[0], 1);
    EXPECT_EQ(link.QueuePos, 0);
    EXPECT_EQ(sent(), (QStringList {":A00#", ":I02#"}));
    fake->receive("!I0200000000#");
    fake->receive("!I0300000000#");
    EXPECT_EQ(sent(), (QStringList {":A00#", ":I02#", ":I03#"}));
    EXPECT_EQ(link.QueuePos, -1);
}

TEST_F(QueueTest, LateReplyAndAwaitedReplyInOneArrival)
{
    // USB adapters hand over what gathered in their latency window at once.
    link.loadQueue({QStringLiteral(":A00#")}, 1);
    link.loadQueue({QStringLiteral(":I02#"), QStringLiteral(":I03#")}, 2);
    // Both frames arrive in one receive call. The first is decoded as a late reply and only the
    // second advances the queue, so QueuePos becomes 1 and :I03# is sent.
    fake->receive("!A0001000000#!I0207000000#");
    EXPECT_EQ(link.tables.ATable[0], 1);
    EXPECT_EQ(link.tables.ITable[2], 7);
    EXPECT_EQ(link.QueuePos, 1);
    EXPECT_EQ(sent(), (QStringList {":A00#", ":I02#", ":I03#"}));
    // The log keeps arrival order: both Rx lines precede the Tx of the next command, each line
    // ending in CR LF.
    EXPECT_TRUE(link.log.text().endsWith(QLatin1String("[Rx] !A0001000000#\r\n[Rx] !I0207000000#\r\n[Tx] :I03#\r\n")));
}

TEST_F(QueueTest, LateReplyToASkippedCommandDoesNotSkipTheNext)
{
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#"), QStringLiteral(":R03#")}, 3);
    ticks(8); // :R01# given up, :R02# sent
    // The late answer to :R01# is decoded (RTable[1] = 0x11) but must not count as the answer to
    // :R02#. QueuePos therefore stays at 1 until the reply to :R02# arrives.
    fake->receive("!R0111000000#");
    EXPECT_EQ(link.tables.RTable[1], 0x11);
    EXPECT_EQ(link.QueuePos, 1);
    fake->receive("!R0222000000#");
    EXPECT_EQ(link.QueuePos, 2);
    EXPECT_EQ(sent().last(), QLatin1String(":R03#"));
}

TEST_F(QueueTest, WriteIsAnsweredByItsEchoAndActionsByAnyReply)
{
    link.loadQueue({QStringLiteral(":W2101000000#"), QStringLiteral(":SU#"), QStringLiteral(":R00#")}, 3);
    // The write is answered by a reply echoing its register and data, which moves the queue on to
    // :SU#.
    fake->receive("!W2101000000#");
    EXPECT_EQ(link.QueuePos, 1);
    // The :SU# action is answered by !SU00000000#, which moves the queue on to the read.
    fake->receive("!SU00000000#");
    EXPECT_EQ(link.QueuePos, 2);
}

TEST_F(QueueTest, QueueStartingAtEntryOne)
{
    link.CmdQueue[0] = QStringLiteral(":R00#");
    // The third argument is the start entry: the sequence is placed from entry 1, entry 0 keeps
    // its earlier command, and the queue ends after the one write is answered.
    link.loadQueue({QStringLiteral(":W0100000000#")}, 256, 1);
    EXPECT_EQ(link.CmdQueue[0], QLatin1String(":R00#"));
    EXPECT_EQ(link.QueuePos, 1);
    EXPECT_EQ(sent(), QStringList {":W0100000000#"});
    fake->receive("!W0100000000#");
    EXPECT_EQ(link.QueuePos, -1);
}

TEST_F(QueueTest, AnEmptySequenceSendsNothingAndEnds)
{
    // Entries of an earlier, longer sequence are still in the queue.
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#"), QStringLiteral(":SD#")}, 3);
    fake->receive("!R0101000000#");
    // Abandoning mid-sequence leaves the later entries, including :SD#, in the queue.
    link.abandonSequence();
    // Clearing the fake's written list leaves only what the empty load sends.
    fake->written.clear();

    // A count of 0 must not send the leftover entries; the sequence ends at once with progress at
    // 100%.
    link.loadQueue({}, 0);
    ticks(50);
    EXPECT_TRUE(sent().isEmpty()) << sent().join(' ').toStdString();
    EXPECT_FALSE(link.isRunning());
    EXPECT_EQ(link.progress.label(), QLatin1String("100%"));
}

TEST_F(QueueTest, ReplyWithNoQueueRunning)
{
    // SendMsg outside any queue arms MsgTimeout; the reply leaves QueuePos idle and MsgTimeout at
    // 0. The next tick moves MsgTimeout to -1, where it stays.
    link.SendMsg(QStringLiteral(":SB#"));
    fake->receive("!R0101000000#");
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_EQ(link.MsgTimeout, 0);
    link.tick();
    EXPECT_EQ(link.MsgTimeout, -1);
    ticks(10);
    EXPECT_EQ(link.MsgTimeout, -1);
}

TEST_F(QueueTest, LogShowsTrafficLines)
{
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // The stray bytes before the reply's ! are dropped and never reach the log.
    fake->receive("xx!R0101000000#");
    EXPECT_EQ(link.log.text(), QLatin1String("[Tx] :R01#\r\n[Rx] !R0101000000#\r\n"));
}

TEST_F(QueueTest, SendEmptiesTheReceiveBuffer)
{
    link.setProcessOnArrival(false);
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#")}, 2);
    fake->receive("!R0101000000#!R02");
    link.tick(); // decodes, sends :R02#, which drops the stale "!R02"
    // The send empties rx.buf, so the partial "!R02" cannot be mistaken for part of the next
    // answer.
    EXPECT_TRUE(link.rx.buf.isEmpty());
}

TEST_F(QueueTest, HangUpEndsTheSequenceOnce)
{
    QSignalSpy problems(&link, &DeviceLink::portProblem);
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#")}, 2);
    // The hang-up fails the running sequence and passes the port's message once through
    // portProblem.
    fake->hangUp(QStringLiteral("ttyFAKE was disconnected."));
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(failed.count(), 1);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_EQ(problems.at(0).at(0).toString(), QLatin1String("ttyFAKE was disconnected."));
    // Later ticks neither resend :R02# nor emit sequenceFailed again.
    ticks(50);
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(QueueTest, ClosedPortIsReopenedAndTheCommandSent)
{
    link.closePort();
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // loadQueue reopens the closed port before sending, bringing openCount to 2.
    EXPECT_EQ(fake->openCount, 2);
    EXPECT_EQ(sent(), QStringList {":R01#"});
}

TEST_F(QueueTest, PortThatWillNotOpenEndsTheSequenceWithOneReport)
{
    link.closePort();
    fake->refuseOpen = {PortOpenError::Busy, QStringLiteral("ttyFAKE is in use by another program.")};
    QSignalSpy problems(&link, &DeviceLink::portProblem);
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    EXPECT_EQ(link.QueuePos, -2);
    // A second load while the port still refuses sends nothing and raises no second portProblem
    // report.
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(problems.count(), 1);
}

TEST_F(QueueTest, LineModeIdlesTheQueue)
{
    QSignalSpy lines(&link, &DeviceLink::lineReceived);
    link.loadQueue({QStringLiteral(":SAMBA#")}, 1);
    // With RawMode set, input is taken as a line: lineReceived fires once and the queue goes idle.
    link.rx.RawMode = true;
    fake->receive("V#\n\r");
    EXPECT_EQ(link.QueuePos, -1);
    EXPECT_TRUE(link.rx.LineReceived);
    EXPECT_EQ(lines.count(), 1);
}

TEST_F(QueueTest, PassThroughBytesGoToTheSensorParser)
{
    QByteArray seen;
    link.setPassThroughSink([&](const QByteArray &b) { seen += b; });
    // With Co2PassThrough set, the received bytes go to the sink unchanged and are not taken as a
    // reply.
    link.Co2PassThrough = true;
    fake->receive("!R0101000000#");
    EXPECT_EQ(seen, QByteArray("!R0101000000#"));
    EXPECT_FALSE(link.rx.ReplyReady);
}

// A configuration write (writes, then ":SU#") in which the controller leaves
// one command unanswered: only an unconfirmed write keeps ":SU#" back.
struct StoreAfterGapCase
{
    const char *name;
    // An empty string matches no command, so every command is answered.
    const char *unanswered; // the command the controller lets time out
    // Whether :SU# is expected on the wire, which also decides between one PageComplete and one
    // sequenceFailed.
    bool storeSent;
};

class StoreAfterGapTest : public QueueTest, public ::testing::WithParamInterface<StoreAfterGapCase>
{
};

TEST_P(StoreAfterGapTest, StoreAndApplyOnlyAfterEveryWriteWasConfirmed)
{
    QSignalSpy completed(&link, &DeviceLink::PageComplete);
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    const QStringList sequence {":R00#", ":W2801000000#", ":W2902000000#", ":SU#"};
    const QStringList replies {"!R0001000000#", "!W2801000000#", "!W2902000000#", "!S00000000#"};
    link.loadQueue(sequence, 4);
    // Each command is answered in turn except the one named unanswered, which is left for
    // kTimeoutTicks. The loop stops once the link is no longer running, since a held-back store
    // ends the sequence early.
    for (int i = 0; i < sequence.size() && link.isRunning(); ++i) {
        ASSERT_EQ(sent().last(), sequence[i]);
        if (sequence[i] == QLatin1String(GetParam().unanswered))
            ticks(DeviceLink::kTimeoutTicks);
        else
            fake->receive(replies[i].toLatin1());
    }
    EXPECT_EQ(sent().contains(QStringLiteral(":SU#")), GetParam().storeSent) << sent().join(' ').toStdString();
    EXPECT_EQ(failed.count(), GetParam().storeSent ? 0 : 1);
    EXPECT_EQ(completed.count(), GetParam().storeSent ? 1 : 0);
    EXPECT_FALSE(link.isRunning());
}

// The read case shows that only writes count: the unanswered :R00# is skipped and :SU# still goes
// out.
const StoreAfterGapCase kStoreAfterGapCases[] = {
    {"every write answered", "", true},
    {"an unanswered read before the writes", ":R00#", true},
    {"the first write unanswered", ":W2801000000#", false},
    {"the last write unanswered", ":W2902000000#", false},
};

INSTANTIATE_TEST_SUITE_P(Queue, StoreAfterGapTest, ::testing::ValuesIn(kStoreAfterGapCases), ByCaseName());

// Every store command (":SP#", ":SU#", ":SF#") and the ":SD#" and ":SR#"
// after it stays unsent once a write before it in the same sequence went
// unconfirmed; the record names what was not confirmed and the store held back.
struct StoreRuleCase
{
    const char *name;
    QStringList sequence;
    const char *unanswered; // the command the controller lets time out; "" none
    QStringList expectedSent;
    const char *withheld; // the store command held back; "" none
    QList<int> unconfirmedRegisters;
};

class StoreRuleTest : public QueueTest, public ::testing::WithParamInterface<StoreRuleCase>
{
};

TEST_P(StoreRuleTest, NoStoreAfterAnUnconfirmedWrite)
{
    const StoreRuleCase &c = GetParam();
    QSignalSpy withheld(&link, &DeviceLink::storeWithheld);
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    link.loadQueue(c.sequence, int(c.sequence.size()));
    // guard caps the loop at 40 rounds. Replies are built from the last command sent: an :S
    // command gets !S plus its third character, a 13-character write is echoed with its data, and
    // shorter commands get eight zeros.
    for (int guard = 0; guard < 40 && link.isRunning(); ++guard) {
        const QString command = sent().last();
        // :SR# always times out, so its entry is passed by the timeout rather than by a reply.
        if (command == QLatin1String(c.unanswered) || command == QLatin1String(":SR#"))
            ticks(DeviceLink::kTimeoutTicks); // a restarting controller is silent too
        else if (command.startsWith(QLatin1String(":S")))
            fake->receive("!S" + command.mid(2, 1).toLatin1() + "#");
        else
            fake->receive(
                ("!" + command.mid(1, 3) + (command.size() == 13 ? command.mid(4, 8) : "00000000") + "#").toLatin1());
    }
    EXPECT_EQ(sent(), c.expectedSent);
    EXPECT_EQ(link.sequenceRecord().withheldStore(), QLatin1String(c.withheld));
    EXPECT_EQ(withheld.count(), QString(c.withheld).isEmpty() ? 0 : 1);
    if (!QString(c.withheld).isEmpty()) {
        EXPECT_EQ(withheld.at(0).at(0).toString(), QLatin1String(c.withheld));
        EXPECT_EQ(failed.count(), 1);
        // A held-back store ends the sequence failed, and remainingCommands runs from that store
        // to the last entry of the sequence.
        EXPECT_EQ(link.QueuePos, DeviceLink::kFailed);
        // Everything from the held-back store on is reported as not sent.
        const QStringList rest = link.remainingCommands();
        ASSERT_FALSE(rest.isEmpty());
        EXPECT_EQ(rest.first(), QLatin1String(c.withheld));
        EXPECT_EQ(rest.last(), c.sequence.last());
    }
    EXPECT_EQ(link.sequenceRecord().unconfirmedRegisters(), c.unconfirmedRegisters);
}

// The :D0A case shows an unconfirmed :D command also holds back the store, yet lists no register.
// The read case shows an unanswered read holds nothing back.
const StoreRuleCase kStoreRuleCases[] = {
    {"product write all confirmed", {":W0106000010#", ":W0D41420000#", ":SP#", ":SD#", ":SR#"}, "",
        {":W0106000010#", ":W0D41420000#", ":SP#", ":SD#", ":SR#"}, "", {}},
    {"product write with a dropped name register", {":W0106000010#", ":W0D41420000#", ":SP#", ":SD#", ":SR#"},
        ":W0D41420000#", {":W0106000010#", ":W0D41420000#"}, ":SP#", {0x0D}},
    {"sensor trims with a dropped trim", {":W1A0000803F#", ":W1B00000000#", ":SF#", ":SR#"}, ":W1A0000803F#",
        {":W1A0000803F#", ":W1B00000000#"}, ":SF#", {0x1A}},
    {"screen rate not confirmed", {":D0A01000000#", ":SR#"}, ":D0A01000000#", {":D0A01000000#"}, ":SR#", {}},
    {"comms frame with a dropped device id", {":W2101020000#", ":W2300000000#", ":SU#"}, ":W2300000000#",
        {":W2101020000#", ":W2300000000#"}, ":SU#", {0x23}},
    {"an unanswered read does not hold the store back", {":R01#", ":W0106000010#", ":SP#", ":SD#", ":SR#"}, ":R01#",
        {":R01#", ":W0106000010#", ":SP#", ":SD#", ":SR#"}, "", {}},
    {"a store without writes before it goes out", {":SP#", ":SR#"}, "", {":SP#", ":SR#"}, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Queue, StoreRuleTest, ::testing::ValuesIn(kStoreRuleCases), ByCaseName());

// A configuration write that stops at its first unconfirmed write names the
// ":SU#" it never reached.
TEST_F(QueueTest, StoppingAtAWriteNamesTheStoreItHeldBack)
{
    QSignalSpy withheld(&link, &DeviceLink::storeWithheld);
    // OnTimeout::Stop ends the sequence at the first timed-out command instead of skipping it, so
    // neither the second write nor :SU# is sent.
    link.loadQueue({QStringLiteral(":W2801000000#"), QStringLiteral(":W2902000000#"), QStringLiteral(":SU#")}, 4, 0,
        DeviceLink::OnTimeout::Stop);
    ticks(DeviceLink::kTimeoutTicks);
    EXPECT_EQ(sent(), QStringList {":W2801000000#"});
    ASSERT_EQ(withheld.count(), 1);
    EXPECT_EQ(withheld.at(0).at(0).toString(), QLatin1String(":SU#"));
    EXPECT_EQ(link.sequenceRecord().unconfirmedRegisters(), QList<int> {0x28});
    // Loading it again as recorded sends the same sequence.
    const SequenceRecord record = link.sequenceRecord();
    // The record keeps the commands, count and start entry, so reloading it resends the same first
    // write and starts with no unconfirmed writes.
    link.loadQueue(record.commands(), record.count(), record.startPos());
    EXPECT_EQ(sent().last(), QLatin1String(":W2801000000#"));
    EXPECT_TRUE(link.sequenceRecord().unconfirmedWrites().isEmpty());
}

// A test harness may lengthen the wait for a reply, never shorten it below
// the eight ticks every program uses.
struct ReplyTimeoutCase
{
    const char *name;
    int requested;
    int expectedTicks;
};

class ReplyTimeoutTest : public QueueTest, public ::testing::WithParamInterface<ReplyTimeoutCase>
{
};

TEST_P(ReplyTimeoutTest, TheCommandIsGivenUpOnTheLastTickOfTheWait)
{
    QSignalSpy failed(&link, &DeviceLink::sequenceFailed);
    // setReplyTimeoutTicks accepts only values at or above the default of eight; smaller ones,
    // including zero, leave eight.
    link.setReplyTimeoutTicks(GetParam().requested);
    EXPECT_EQ(link.replyTimeoutTicks(), GetParam().expectedTicks);
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    // One tick short of the wait the command is still pending; the final tick gives it up and
    // fails the one-entry sequence.
    ticks(GetParam().expectedTicks - 1);
    EXPECT_TRUE(link.isRunning());
    EXPECT_EQ(failed.count(), 0);
    link.tick();
    EXPECT_FALSE(link.isRunning());
    EXPECT_EQ(failed.count(), 1);
}

// kTimeoutTicks is expected to be 8 here, the floor the other cases fall back to.
const ReplyTimeoutCase kReplyTimeoutCases[] = {
    {"unchanged", DeviceLink::kTimeoutTicks, 8},
    {"longer wait taken", 100, 100},
    {"shorter wait refused", 2, 8},
    {"zero refused", 0, 8},
};

INSTANTIATE_TEST_SUITE_P(Queue, ReplyTimeoutTest, ::testing::ValuesIn(kReplyTimeoutCases), ByCaseName());
