/*
 * Drives SaveSequence through its states on a scripted fake port, where the test calls tick() in
 * place of the 200 ms timer. Before it starts its own read, the sequence waits until any sequence
 * the link is already running has finished. It then reads every register through the link and,
 * when the run ends, emits readFinished once and builds the file text. The tests cover a run in
 * progress, a failed earlier run, registers that do not answer, a run that ends on a time-out, a
 * controller that is completely silent, and a reply that arrives late. SaveState values seen here
 * are 999 before starting, 1 once the link is free, 2 while reading and 0 when done.
 */
#include "files/savesequence.h"
#include "link/devicelink.h"
#include "support/linkfixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// The save step machine on a fake port; the test plays the 200 ms timer.
class SaveSequenceTest : public ScriptedLinkFixture
{
protected:
    // The fixture's own SetUp must succeed before the register values are filled in, because an
    // assertion failure inside it would otherwise go unnoticed.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScriptedLinkFixture::SetUp());
        // Each register gets a distinct value, 0x100 + index. For example, register 40 holds 0x128
        // and is saved in wire order as "28010000", which is the line the first test looks for.
        for (int i = 0; i < 256; ++i)
            controller.r[i] = 0x100 + i;
    }

    // Ticks the save window until it has started its read, then lets the
    // controller answer the whole run, then ticks once more.
    void saveRun()
    {
        // At most three ticks are allowed to reach kReading. A sequence that stays idle longer
        // stops the test at the assertion that follows.
        for (int i = 0; i < 3 && save.SaveState != SaveSequence::kReading; ++i)
            save.tick();
        ASSERT_EQ(save.SaveState, SaveSequence::kReading);
        // The scripted controller answers every command queued so far, and the extra tick
        // afterwards lets the sequence see that the link has finished.
        controller.run(link, *fake);
        save.tick();
    }

    // Built on the fixture's link, so every command it sends reaches the fake port.
    SaveSequence save {link};
};

TEST_F(SaveSequenceTest, WaitsForTheRunningSequenceThenReadsAndFinishes)
{
    QSignalSpy finished(&save, &SaveSequence::readFinished);
    EXPECT_EQ(save.SaveState, 999);
    EXPECT_TRUE(save.statusText().isEmpty());

    // While the link is busy with this two-command refresh, ticks leave SaveState at 999.
    link.loadQueue({QStringLiteral(":R01#"), QStringLiteral(":R02#")}, 2); // a page refresh
    save.tick();
    save.tick();
    EXPECT_EQ(save.SaveState, 999);
    controller.run(link, *fake);
    save.tick();
    EXPECT_EQ(save.SaveState, 1);
    // Only the refresh's two commands have been written. Moving to state 1 sends nothing yet.
    EXPECT_EQ(fake->written.size(), 2) << "the read starts on the next tick";

    save.tick();
    EXPECT_EQ(save.SaveState, 2);
    EXPECT_EQ(save.statusText(), QLatin1String("Reading Data."));
    // The save read starts at register 0x00.
    EXPECT_EQ(fake->written.last(), QByteArray(":R00#"));
    save.tick();
    EXPECT_EQ(save.SaveState, 2);

    controller.run(link, *fake);
    // Nothing is announced until a tick observes that the read has finished.
    EXPECT_EQ(finished.count(), 0);
    save.tick();
    EXPECT_EQ(save.SaveState, 0);
    EXPECT_EQ(save.statusText(), QLatin1String("Select Save file and location."));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(save.unansweredRegisters().isEmpty());
    // The argument false is passed unchanged. The test only checks that the register 40 line
    // appears in the file text.
    EXPECT_TRUE(save.fileContents(false).contains("\r\nN 40 28010000\r\n"));

    // Once it is back in state 0, further ticks emit nothing more, so readFinished fires once per
    // save.
    save.tick();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(SaveSequenceTest, AnEarlierFailedRunDoesNotKeepTheSaveWaiting)
{
    // Ticking the link kTimeoutTicks times without a reply leaves QueuePos at -2. The save must
    // treat that state as finished rather than keep waiting for it.
    link.loadQueue({QStringLiteral(":R01#")}, 1);
    for (int i = 0; i < DeviceLink::kTimeoutTicks; ++i)
        link.tick();
    ASSERT_EQ(link.QueuePos, -2);
    save.tick();
    EXPECT_EQ(save.SaveState, 1);
}

TEST_F(SaveSequenceTest, UnansweredRegistersAreNamedNotSilentlySaved)
{
    // 0x0C, 0x28 and 0x29 are registers 12, 40 and 41, which the message lists in decimal.
    controller.silent = {":R0C#", ":R28#", ":R29#"};
    link.tables.RTable[40] = 0x77; // from an earlier read
    saveRun();
    EXPECT_EQ(save.SaveState, 0);
    EXPECT_EQ(save.unansweredRegisters(), (QList<int> {12, 40, 41}));
    EXPECT_FALSE(save.nothingAnswered());
    // Consecutive numbers are joined into a range ("40-41"), and the count covers all three
    // registers.
    EXPECT_EQ(SaveSequence::describeUnanswered(save.unansweredRegisters()),
        QLatin1String("These registers did not answer: 12, 40-41, 3 registers. The file would hold their earlier "
                      "values."));
    // With the second argument true, the message starts with the connection loss and uses the
    // singular form for one register.
    EXPECT_EQ(SaveSequence::describeUnanswered({74}, true),
        QLatin1String("The connection was lost. Register 74 did not answer. The file would hold its earlier value."));
    // An unanswered register keeps the value from the earlier read, and the save does not
    // overwrite it.
    EXPECT_EQ(link.tables.RTable[40], 0x77);
}

TEST_F(SaveSequenceTest, RunEndingOnATimeOutStillFinishes)
{
    // ":U05#" is the last command; without its reply the run ends at -2.
    controller.silent = {":U05#"};
    // Only the final :U05# goes unanswered, so the run ends on a time-out after every register
    // read has succeeded.
    saveRun();
    EXPECT_EQ(link.QueuePos, -2);
    EXPECT_EQ(save.SaveState, 0);
    EXPECT_TRUE(save.unansweredRegisters().isEmpty()) << "every register did answer";
}

TEST_F(SaveSequenceTest, SilentControllerAnswersNothing)
{
    // Builds :R00# up to :RFF#, using two upper-case hex digits, so that no register read gets a
    // reply.
    for (int i = 0; i < 256; ++i)
        controller.silent.insert(QByteArray(":R") + QByteArray::number(i, 16).rightJustified(2, '0').toUpper() + "#");
    controller.silent.insert(":U05#");
    saveRun();
    EXPECT_EQ(save.SaveState, 0);
    EXPECT_TRUE(save.nothingAnswered());
    EXPECT_EQ(save.unansweredRegisters().size(), 256);
}

// SaveState is 2 after two ticks because the link starts idle in this test.
TEST_F(SaveSequenceTest, LateReplyCountsForItsOwnRegister)
{
    // R 05 is given up, then its reply arrives while R 06 is awaited: the
    // reply names register 05, so 05 is fresh and 06 is the one missing.
    save.tick();
    save.tick();
    ASSERT_EQ(save.SaveState, 2);
    // Answers R00 to R04 in order. R05 then gets no reply until the link gives it up.
    for (int i = 0; i < 5; ++i)
        fake->receive(QByteArray("!R0") + QByteArray::number(i) + "00000000#");
    for (int i = 0; i < DeviceLink::kTimeoutTicks; ++i)
        link.tick();
    // After the time-out the link has moved on and R06 is the command currently awaited.
    ASSERT_EQ(fake->written.last(), QByteArray(":R06#"));
    fake->receive("!R0500000000#");
    controller.silent = {":R06#"};
    controller.run(link, *fake);
    save.tick();
    // The late reply is matched by the register number it carries, so it marks register 05 as
    // answered, and only register 06 is missing.
    EXPECT_EQ(save.unansweredRegisters(), QList<int> {6});
}
