/*
 * Tests a simulated serial controller layer by layer. The register model turns one complete
 * command into a reply. The framer cuts commands out of a byte stream. The session adds numbering,
 * fault injection and line pacing on a time passed in by the caller. The Qt port delivers replies
 * through the event loop, and the built program serves a pseudo-terminal, alongside its
 * command-line parser. Model and session tests pass time in explicitly, so restarts, calibration
 * and drift are checked at exact instants. Port and program tests wait with bounded event pumping
 * or descriptor polling. Replies are compared in wire form: '!', letter, index, value in
 * upper-case hex, then '#', with "?#" for refusals.
 */
#include "sim/commandframer.h"
#include "sim/controllermodel.h"
#include "sim/controllersession.h"
#include "sim/simcommandline.h"
#include "sim/simulatedport.h"
#include "tests/support/eventpump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Default time for ask() and for framer pushes whose arrival time does not matter.
constexpr SimTime kStart {0};

// Hands one complete command straight to the model, bypassing framing and fault injection. An
// empty result means the model stayed silent, as during a restart.
QByteArray ask(ControllerModel &model, const char *command, SimTime now = kStart)
{
    return model.handle(QByteArray(command), now);
}

// ---------------------------------------------------------------------------
// The model's answers, command by command, on a factory-fresh controller.

struct ReplyCase
{
    // Used as the test-name suffix, so it must be a valid gtest name: letters, digits and
    // underscores only.
    const char *name;
    // Exact bytes given to the model, including the ':' and '#' or deliberately lacking them.
    const char *command;
    // Exact expected reply, with "?#" marking a refused command.
    const char *reply;
};

class ModelReply : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ModelReply, AnswersInWireSyntax)
{
    // Each row gets a fresh default model, so writes in one row never leak into another.
    ControllerModel model {SimOptions {}};
    EXPECT_EQ(ask(model, GetParam().command), QByteArray(GetParam().reply));
}

// N rows read the flash copy of the working R registers, as the store tests below show. Registers
// 00 and 03 ignore writes and answer with their stored word. The refusals show that letters and
// hex digits must be upper case and that an index takes exactly two digits. A write needs exactly
// eight value digits and a read takes none. Each letter has a limit, as I18, A0D, U06 and D0F
// show. D04 accepts a write but refuses a read, and S takes either nothing or one known second
// letter.
const ReplyCase kReplies[] = {
    {"DeviceTypeZero", ":R00#", "!R0001000000#"},
    {"ProductConfiguration", ":R01#", "!R012AD00010#"},
    {"DateCode", ":R02#", "!R020F031800#"},
    {"SerialNumber", ":R03#", "!R03D204004B#"},
    {"VendorNameFirstWord", ":R05#", "!R054252454E#"},
    {"VendorNameSecondWord", ":R06#", "!R064D41524B#"},
    {"VendorNameEnds", ":R07#", "!R0700000000#"},
    {"ProductNameFirstWord", ":R0D#", "!R0D51415635#"},
    {"ProductNameSecondWord", ":R0E#", "!R0E30000000#"},
    {"AnalogueOutputIntercept", ":R10#", "!R10A69B443C#"},
    {"TemperatureTrim", ":R1A#", "!R1A000000BF#"},
    {"FieldBus", ":R21#", "!R210A010200#"},
    {"DeviceId", ":R23#", "!R23E9030000#"},
    {"UninterpretedRegister", ":R22#", "!R224BA495A1#"},
    {"FlashHoldsTheSameAtStart", ":N21#", "!N210A010200#"},
    {"Logo", ":L00#", "!L007F0000A5#"},
    {"UnusedLogoRegister", ":L80#", "!L8000000000#"},
    {"LiveTemperature", ":I02#", "!I020000AC41#"},
    {"ConverterCount", ":A00#", "!A0052080000#"},
    {"ChannelSequence", ":D01#", "!D01FF070000#"},
    {"ScreenRate", ":D0A#", "!D0A01000000#"},
    {"FirmwareVersion", ":U04#", "!U047B000000#"},
    {"ChipWord", ":U05#", "!U05E0079B28#"},
    {"StatusAfterPowerUp", ":S#", "!S00000000#"},
    {"WriteEchoes", ":W2278563412#", "!W2278563412#"},
    {"WriteToDeviceTypeKeepsIt", ":W00FFFFFFFF#", "!W0001000000#"},
    {"WriteToSerialKeepsIt", ":W0301000000#", "!W03D204004B#"},
    {"LogoWriteEchoes", ":L0512345678#", "!L0512345678#"},
    {"ScreenRateWrite", ":D0A02000000#", "!D0A02000000#"},
    {"DebugCommand", ":D0401000000#", "!D0401000000#"},
    {"StoreToFlash", ":SP#", "!SP#"},
    {"Defaults", ":SD#", "!SD#"},
    {"FieldBusUpdate", ":SU#", "!SU#"},
    {"CalibrateOutputs", ":SC#", "!SC#"},
    {"SensorSettings", ":SF#", "!SF#"},
    {"DebugAction", ":SA#", "!SA#"},
    {"ServicePin", ":SB#", "!SB#"},
    {"UnknownLetter", ":X00#", "?#"},
    {"LowerCaseLetter", ":r00#", "?#"},
    {"LowerCaseHex", ":R0a#", "?#"},
    {"NonHexIndex", ":R0G#", "?#"},
    {"ShortIndex", ":R0#", "?#"},
    {"ReadWithValue", ":R0012345678#", "?#"},
    {"WriteWithoutValue", ":W00#", "?#"},
    {"ShortValue", ":W00123#", "?#"},
    {"LiveIndexPastEnd", ":I18#", "?#"},
    {"ConverterPastEnd", ":A0D#", "?#"},
    {"IdentityPastEnd", ":U06#", "?#"},
    {"DebugCommandIsNotRead", ":D04#", "?#"},
    {"DiagnosticPastEnd", ":D0F#", "?#"},
    {"UnknownService", ":SQ#", "?#"},
    {"NoTerminator", ":R00", "?#"},
    {"EmptyCommand", ":#", "?#"},
};

// The lambda names each instance after its row, so a failure reports a readable name such as
// LowerCaseHex instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Sim, ModelReply, ::testing::ValuesIn(kReplies), [](const auto &info) { return std::string(info.param.name); });

TEST(ModelReplyShape, UniqueIdWordsAreEightHexCharacters)
{
    ControllerModel model {SimOptions {}};
    for (const char *command : {":U00#", ":U01#", ":U02#", ":U03#"}) {
        const QByteArray reply = ask(model, command);
        // The wire shape is '!' plus letter plus two index digits plus eight value digits plus
        // '#', 13 bytes in all.
        ASSERT_EQ(reply.size(), 13) << command;
        // The first four bytes must echo the command's letter and index after a '!'.
        EXPECT_EQ(reply.left(4), QByteArray(command).mid(1, 3).prepend('!'));
        // Upper-casing the value must change nothing, so any lower-case hex digit in a unique-id
        // word fails here.
        EXPECT_TRUE(QByteArrayView(reply).sliced(4, 8).toByteArray().toUpper() == reply.mid(4, 8));
        bool ok = false;
        // Only the parse success is checked; the test fixes no particular value for these words.
        reply.mid(4, 8).toUInt(&ok, 16);
        EXPECT_TRUE(ok) << reply.constData();
    }
    // At least the first two of the four words differ, so the model does not repeat one word
    // across them.
    EXPECT_NE(ask(model, ":U00#"), ask(model, ":U01#"));
}

// ---------------------------------------------------------------------------
// Identity options.

TEST(ModelIdentity, OptionsReachTheirRegisters)
{
    SimOptions options;
    options.deviceType = 3;
    // Register 01 shows this word with its lowest byte first, A4 00 00 30.
    options.productConfig = 0x300000A4;
    options.productName = QStringLiteral("QAB653");
    options.vendorName = QStringLiteral("ACME");
    options.serialNumber = 0x41000123; // A-291
    options.dateCode = 0x00150C07; // 07/12/21
    // A version of -1 reads back at U04 as all FF.
    options.firmwareVersion = -1;
    options.chipWord = kChipSam3n2b;
    // The reset cause occupies the second byte of the status reply, so 4 gives "00040000".
    options.resetCause = 4;
    // Each option is a 32-bit word that the model shows lowest byte first, so serial 0x41000123
    // reads back as 23010041.
    ControllerModel model(options);

    EXPECT_EQ(ask(model, ":R00#"), "!R0001000003#");
    EXPECT_EQ(ask(model, ":R01#"), "!R01A4000030#");
    EXPECT_EQ(ask(model, ":R02#"), "!R02070C1500#");
    EXPECT_EQ(ask(model, ":R03#"), "!R0323010041#");
    EXPECT_EQ(ask(model, ":R05#"), "!R0541434D45#");
    // The vendor name fits within R05, and the rest of its field, starting at R06, is zero.
    EXPECT_EQ(ask(model, ":R06#"), "!R0600000000#");
    EXPECT_EQ(ask(model, ":R0D#"), "!R0D51414236#");
    EXPECT_EQ(ask(model, ":R0E#"), "!R0E35330000#");
    EXPECT_EQ(ask(model, ":U04#"), "!U04FFFFFFFF#");
    EXPECT_EQ(ask(model, ":U05#"), "!U0560074929#");
    EXPECT_EQ(ask(model, ":S#"), "!S00040000#");
}

TEST(ModelIdentity, NamesAreCutToTheirFieldWithTheLastByteZero)
{
    SimOptions options;
    options.productName = QStringLiteral("QAV50-LONGER-NAME"); // 12 bytes hold 11 characters
    options.vendorName = QString(40, QLatin1Char('V')); // 32 bytes hold 31
    ControllerModel model(options);

    // The product name spans three words, R0D to R0F. The vendor name spans eight words, R05 to
    // R0C, so R0B and R0C are its last two.
    EXPECT_EQ(ask(model, ":R0D#"), "!R0D51415635#"); // "QAV5"
    EXPECT_EQ(ask(model, ":R0E#"), "!R0E302D4C4F#"); // "0-LO"
    EXPECT_EQ(ask(model, ":R0F#"), "!R0F4E474500#"); // "NGE" and the 0
    // Forty 'V's are cut to 31 characters, so R0C holds three of them and then the zero byte.
    EXPECT_EQ(ask(model, ":R0B#"), "!R0B56565656#");
    EXPECT_EQ(ask(model, ":R0C#"), "!R0C56565600#");
}

struct FactoryCase
{
    const char *name;
    // The only option changed, so the protected register depends on it alone.
    uint8_t deviceType;
    // The write tried against the register; the reply shows whether it was kept or refused.
    const char *write;
    const char *reply;
};

class ModelFactoryRegister : public ::testing::TestWithParam<FactoryCase>
{
};

// Each known device type has its own identity register that writes leave alone.
TEST_P(ModelFactoryRegister, WriteIsAnsweredWithTheStoredValue)
{
    SimOptions options;
    options.deviceType = GetParam().deviceType;
    ControllerModel model(options);
    EXPECT_EQ(ask(model, GetParam().write), QByteArray(GetParam().reply));
}

// Register numbers in the names are decimal: 57 is 0x39, 37 is 0x25, 52 is 0x34, and 60 and 61 are
// 0x3C and 0x3D. A protected register answers a write with its factory word. Under another device
// type, or the unknown type 7, the same register stores and echoes the written value.
const FactoryCase kFactoryCases[] = {
    {"Type0Keeps57", 0, ":W3901000000#", "!W39EA9391D8#"},
    {"Type1Keeps37", 1, ":W2501000000#", "!W2576113C7C#"},
    {"Type2Keeps52", 2, ":W3401000000#", "!W344D337CC1#"},
    {"Type3Keeps60", 3, ":W3C01000000#", "!W3C150138B3#"},
    {"Type3Keeps61", 3, ":W3D01000000#", "!W3DCE7A6F51#"},
    {"Type0Stores37", 0, ":W2501000000#", "!W2501000000#"},
    {"UnknownTypeStores57", 7, ":W3901000000#", "!W3901000000#"},
    {"ProductConfigurationIsWritable", 0, ":W0101000010#", "!W0101000010#"},
};

INSTANTIATE_TEST_SUITE_P(Sim, ModelFactoryRegister, ::testing::ValuesIn(kFactoryCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Flash, defaults and restart.

class ModelState : public ::testing::Test
{
protected:
    // The fixture builds one default model per test, because ControllerModel takes its options at
    // construction.
    ModelState()
        : model(SimOptions {})
    { }
    ControllerModel model;
};

TEST_F(ModelState, StoreCopiesTheWorkingRegistersIntoFlash)
{
    ask(model, ":W2278563412#");
    // The working register changed, but the flash copy keeps the factory word until ':SP#'.
    EXPECT_EQ(ask(model, ":N22#"), "!N224BA495A1#");
    EXPECT_EQ(ask(model, ":SP#"), "!SP#");
    EXPECT_EQ(ask(model, ":N22#"), "!N2278563412#");
}

TEST_F(ModelState, DefaultsRestoreTheWorkingRegistersButNotFlash)
{
    ask(model, ":W2101020304#");
    ask(model, ":W0D41424344#");
    ask(model, ":SP#");
    // SD resets R21 and R0D to factory values, while N21 still holds the stored 01020304.
    EXPECT_EQ(ask(model, ":SD#"), "!SD#");
    EXPECT_EQ(ask(model, ":R21#"), "!R210A010200#");
    EXPECT_EQ(ask(model, ":R0D#"), "!R0D51415635#");
    EXPECT_EQ(ask(model, ":N21#"), "!N2101020304#");
}

TEST_F(ModelState, RestartIsSilentThenComesBackWithSoftwareReset)
{
    // Restart at 10 s. The default silence is 500 ms, so 499 ms later is the last silent instant
    // and 500 ms later is answered.
    const SimTime t = 10s;
    EXPECT_EQ(ask(model, ":SR#", t), QByteArray());
    EXPECT_TRUE(model.isRestarting(t + 499ms));
    EXPECT_EQ(ask(model, ":S#", t + 1ms), QByteArray());
    EXPECT_EQ(ask(model, ":R00#", t + 499ms), QByteArray());
    // The second status byte reads 03 after ':SR#', where a fresh controller shows 00.
    EXPECT_EQ(ask(model, ":S#", t + 500ms), "!S00030000#");
}

// The product configuration page writes, stores, restores defaults and
// restarts; the controller then shows what was stored.
TEST_F(ModelState, RestartReloadsFlashAndKeepsOnlyTheScreenRateOfTheDiagnostics)
{
    ask(model, ":W0D41424344#");
    ask(model, ":SP#");
    ask(model, ":W2278563412#"); // not stored
    ask(model, ":SD#");
    ask(model, ":D0A02000000#");
    ask(model, ":D03FF000000#");
    ask(model, ":SR#");
    // Reads at 1 s, after the default 500 ms silence that began at time zero with ':SR#'.
    const SimTime after = 1s;
    EXPECT_EQ(ask(model, ":R0D#", after), "!R0D41424344#");
    // R22 was written but never stored, so the reload from flash brings back its factory word.
    EXPECT_EQ(ask(model, ":R22#", after), "!R224BA495A1#");
    EXPECT_EQ(ask(model, ":D0A#", after), "!D0A02000000#");
    // D03 was set to FF before the restart and comes back cleared, while D0A's screen rate
    // survives.
    EXPECT_EQ(ask(model, ":D03#", after), "!D0300000000#");
}

TEST_F(ModelState, SensorSettingsCommandStoresTrimsAndFiltersOnly)
{
    // SF stores only some registers: R1A and R20 survive the restart below, but R22 does not.
    ask(model, ":W1A0000803F#");
    ask(model, ":W2001020304#");
    ask(model, ":W2278563412#");
    EXPECT_EQ(ask(model, ":SF#"), "!SF#");
    ask(model, ":SR#");
    EXPECT_EQ(ask(model, ":R1A#", 1s), "!R1A0000803F#");
    EXPECT_EQ(ask(model, ":R20#", 1s), "!R2001020304#");
    EXPECT_EQ(ask(model, ":R22#", 1s), "!R224BA495A1#");
}

// The writes of a profile change, then ":SP#", ":SD#", ":SR#".
TEST_F(ModelState, ProfileWritesAreVisibleAfterTheRestart)
{
    // The echoes of these writes are not checked here; only the state after the restart matters.
    for (const char *write : {":W0128D00010#", ":W0401000000#", ":W054E4F5244#", ":W0D51414437#", ":W1A0000803F#",
             ":W1D000080BE#", ":W1E0000C03F#", ":W1F04040404#", ":W2002020200#"})
        ask(model, write);
    ask(model, ":SP#");
    ask(model, ":SD#");
    ask(model, ":SR#");
    for (const char *expected : {"!R0128D00010#", "!R0401000000#", "!R054E4F5244#", "!R0D51414437#", "!R1A0000803F#",
             "!R1D000080BE#", "!R1E0000C03F#", "!R1F04040404#", "!R2002020200#"}) {
        // Builds the matching read from the expected reply. For example, "!R0128D00010#" gives
        // index "01" and the command ":R01#".
        const QByteArray read = ":R" + QByteArray(expected).mid(2, 2) + '#';
        EXPECT_EQ(ask(model, read, 1s), QByteArray(expected));
    }
}

TEST(ModelKeepProductConfig, RestartBringsBackTheOldRegister01Only)
{
    SimOptions options;
    // With this option the restart brings back the original register 01, although the new value
    // was written, echoed and stored. Other stored registers, such as R0D, still reload.
    options.keepProductConfig = true;
    ControllerModel model(options);
    EXPECT_EQ(ask(model, ":W0128D00010#"), "!W0128D00010#");
    ask(model, ":W0D51414437#");
    ask(model, ":SP#");
    ask(model, ":SR#");
    EXPECT_EQ(ask(model, ":R01#", 1s), "!R012AD00010#");
    EXPECT_EQ(ask(model, ":R0D#", 1s), "!R0D51414437#");
}

TEST_F(ModelState, FieldBusUpdateOutlivesARestart)
{
    ask(model, ":W2101000000#");
    // SU alone keeps R21 across a restart, with no ':SP#' needed.
    ask(model, ":SU#");
    ask(model, ":SR#");
    EXPECT_EQ(ask(model, ":R21#", 1s), "!R2101000000#");
}

// Register 01 of the default controller marks AO1 and AO2 as present. The
// results arrive when the measuring is done, not with the acknowledgement.
TEST_F(ModelState, CalibrationRenewsThePresentOutputsOnly)
{
    // R10 and R16 are cleared first, so a renewed value is visible.
    ask(model, ":W1000000000#");
    ask(model, ":W1600000000#");
    // Calibration starts at time zero. Its results are not there at 1 s but are at 2 s.
    ask(model, ":SC#");
    EXPECT_EQ(ask(model, ":R10#", 1s), "!R1000000000#") << "still measuring";
    EXPECT_EQ(ask(model, ":R10#", 2s), "!R10A69B443C#");
    // R16 stays at the written zero because calibration leaves that register alone.
    EXPECT_EQ(ask(model, ":R16#", 2s), "!R1600000000#");
}

TEST_F(ModelState, ALaterCalibrationMeasuresSlightlyOtherIntercepts)
{
    // Each calibration is read two seconds after it starts: 0 s to 2 s, then 3 s to 5 s.
    ask(model, ":SC#");
    const QByteArray first = ask(model, ":R10#", 2s);
    ask(model, ":SC#", 3s);
    const QByteArray second = ask(model, ":R10#", 5s);
    EXPECT_EQ(first, "!R10A69B443C#");
    EXPECT_EQ(second, "!R10F4FD543C#") << "0.013, a millivolt above the first run";
    // The gains at R11 match their time-zero value, so only the intercepts change between runs.
    EXPECT_EQ(ask(model, ":R11#", 5s), ask(model, ":R11#", 0s)) << "gains stay";
}

TEST_F(ModelState, LiveValuesDriftAndComeBackEveryMinute)
{
    // I02 changes by 15 s and repeats its time-zero reply at 60 s, so the drift depends on time
    // alone. A00 drifts as well.
    const QByteArray atRest = ask(model, ":I02#", 0s);
    const QByteArray later = ask(model, ":I02#", 15s);
    EXPECT_NE(later, atRest);
    EXPECT_EQ(later.left(4), "!I02");
    EXPECT_EQ(ask(model, ":I02#", 60s), atRest);
    EXPECT_NE(ask(model, ":A00#", 15s), ask(model, ":A00#", 0s));
}

// ---------------------------------------------------------------------------
// Command assembly.

struct FramerCase
{
    const char *name;
    // Each chunk is one push() call, all at kStart.
    std::vector<const char *> chunks;
    // Expected command texts in order. An unfinished command yields nothing.
    std::vector<const char *> commands;
};

class Framer : public ::testing::TestWithParam<FramerCase>
{
};

TEST_P(Framer, CutsCommandsFromChunks)
{
    // A fresh framer per case, so leftover bytes from one case cannot join the next.
    CommandFramer framer;
    std::vector<QByteArray> got;
    for (const char *chunk : GetParam().chunks)
        for (const auto &frame : framer.push(QByteArray(chunk), kStart))
            got.push_back(frame.command);
    std::vector<QByteArray> want(GetParam().commands.begin(), GetParam().commands.end());
    EXPECT_EQ(got, want);
}

// Bytes outside ':'...'#' are dropped, and a new ':' discards the partial command before it. A
// command is capped at 32 bytes. The overlong case keeps ':R0' plus 29 digits, passes that frame
// on without '#', and drops the rest up to its '#', so ':S#' still frames. An unfinished command
// stays buffered and produces nothing.
const FramerCase kFramerCases[] = {
    {"Whole", {":R00#"}, {":R00#"}},
    {"SplitMidIndex", {":R0", "0#"}, {":R00#"}},
    {"OneByteAtATime", {":", "W", "2", "2", "78563412", "#"}, {":W2278563412#"}},
    {"TwoInOneChunk", {":R00#:N01#"}, {":R00#", ":N01#"}},
    {"TailOfOneHeadOfNext", {":R00#:N", "01#"}, {":R00#", ":N01#"}},
    {"NoiseBeforeCommand", {"xx\r\n", ":S#"}, {":S#"}},
    {"NoiseBetweenCommands", {":S#zz:SP#"}, {":S#", ":SP#"}},
    {"ColonRestarts", {":R0:R01#"}, {":R01#"}},
    {"OverlongIsCutAndItsRestDropped", {":R0123456789012345678901234567890#:S#"},
        {":R012345678901234567890123456789", ":S#"}},
    {"Unfinished", {":R01"}, {}},
};

INSTANTIATE_TEST_SUITE_P(
    Sim, Framer, ::testing::ValuesIn(kFramerCases), [](const auto &info) { return std::string(info.param.name); });

TEST(FramerTiming, CommandStartsWhenItsColonArrived)
{
    CommandFramer framer;
    // The 'x' is noise; the colon arrives with this 5 ms push.
    EXPECT_TRUE(framer.push(QByteArray("x:R0"), 5ms).empty());
    const auto frames = framer.push(QByteArray("0#"), 40ms);
    ASSERT_EQ(frames.size(), 1u);
    // started keeps the colon's arrival time, not the 40 ms push that completed the command.
    EXPECT_EQ(frames[0].started, SimTime(5ms));
}

// ---------------------------------------------------------------------------
// Faults and pacing, on the session with the time passed in.

class Session : public ::testing::Test
{
protected:
    // Sends each command at the given time; gathers what comes out.
    SessionOutput send(ControllerSession &session, std::initializer_list<const char *> commands, SimTime at = kStart)
    {
        SessionOutput all;
        for (const char *command : commands) {
            // Every command is received at the same time 'at'. Commands and deliveries from each
            // call are appended in order.
            SessionOutput out = session.receive(QByteArray(command), at);
            all.commands.insert(all.commands.end(), out.commands.begin(), out.commands.end());
            all.deliveries.insert(all.deliveries.end(), out.deliveries.begin(), out.deliveries.end());
        }
        return all;
    }
    // One flag per command the session reported, in the session's order.
    static std::vector<bool> answered(const SessionOutput &out)
    {
        std::vector<bool> flags;
        for (const auto &c : out.commands)
            flags.push_back(c.answered);
        return flags;
    }
    // Joins the delivery bytes and ignores due times and hang-up marks.
    static QByteArray bytes(const SessionOutput &out)
    {
        QByteArray all;
        for (const auto &d : out.deliveries)
            all += d.bytes;
        return all;
    }
};

TEST_F(Session, CommandsAreNumberedAndTimed)
{
    ControllerSession session {SimOptions {}};
    // Only part of a command arrives at 1 ms, so nothing completes yet.
    session.receive(":R0", 1ms);
    const SessionOutput out = session.receive("0#:S#", 3ms);
    ASSERT_EQ(out.commands.size(), 2u);
    EXPECT_EQ(out.commands[0].number, 1);
    EXPECT_EQ(out.commands[0].command, ":R00#");
    // at is when the '#' arrived, 3 ms, not the colon's 1 ms.
    EXPECT_EQ(out.commands[0].at, SimTime(3ms));
    // Numbers count completed commands from 1 across receive() calls.
    EXPECT_EQ(out.commands[1].number, 2);
    EXPECT_EQ(out.commands[1].command, ":S#");
    EXPECT_EQ(bytes(out), "!R0001000000#!S00000000#");
}

TEST_F(Session, DropEveryNthCommand)
{
    SimOptions options;
    // Every third command loses its reply: here the third and sixth of six.
    options.dropEvery = 3;
    ControllerSession session(options);
    const SessionOutput out = send(session, {":R00#", ":R00#", ":R00#", ":R00#", ":R00#", ":R00#"});
    EXPECT_EQ(answered(out), (std::vector<bool> {true, true, false, true, true, false}));
    // Four answered commands give four deliveries, since no splitting is set.
    EXPECT_EQ(out.deliveries.size(), 4u);
}

TEST_F(Session, DropGivenLetters)
{
    SimOptions options;
    // Matches the letter after ':', so both ':SP#' and ':S#' are dropped along with ':N00#'.
    options.dropLetters = "NS";
    ControllerSession session(options);
    const SessionOutput out = send(session, {":N00#", ":R00#", ":SP#", ":S#"});
    EXPECT_EQ(answered(out), (std::vector<bool> {false, true, false, false}));
    EXPECT_EQ(bytes(out), "!R0001000000#");
}

// The write still takes effect; only its answer is lost on the way.
TEST_F(Session, LostReplyStillExecutesTheCommand)
{
    SimOptions options;
    // Dropping W hides only the write's echo; the following read still shows the new value.
    options.dropLetters = "W";
    ControllerSession session(options);
    EXPECT_EQ(bytes(send(session, {":W2278563412#", ":R22#"})), "!R2278563412#");
}

TEST_F(Session, SilentFromAGivenCommand)
{
    SimOptions options;
    // Counting from 1, the third command and every one after it go unanswered.
    options.silentFrom = 3;
    ControllerSession session(options);
    const SessionOutput out = send(session, {":R00#", ":R01#", ":R02#", ":R03#"});
    EXPECT_EQ(answered(out), (std::vector<bool> {true, true, false, false}));
}

TEST_F(Session, GarbageGoesBeforeEveryReply)
{
    SimOptions options;
    options.garbageBytes = 4;
    ControllerSession session(options);
    const SessionOutput out = send(session, {":R00#", ":SP#"});
    // Four garbage bytes come before each reply, one of them a zero byte. The length 25 (4 + 13 +
    // 4 + 4) is passed explicitly so the literal is not cut at the '\0'.
    EXPECT_EQ(bytes(out), QByteArray("~x\0\xFF!R0001000000#~x\0\xFF!SP#", 25));
}

TEST_F(Session, SplitRepliesLeaveInPiecesOneAfterTheOther)
{
    SimOptions options;
    // The 13 reply bytes split into three pieces of 4, 4 and 5, with the remainder going to the
    // last piece.
    options.splitPieces = 3;
    ControllerSession session(options);
    const SessionOutput out = send(session, {":R00#"}, 1s);
    ASSERT_EQ(out.deliveries.size(), 3u);
    EXPECT_EQ(out.deliveries[0].bytes, "!R00");
    EXPECT_EQ(out.deliveries[1].bytes, "0100");
    EXPECT_EQ(out.deliveries[2].bytes, "0000#");
    EXPECT_LT(out.deliveries[0].due, out.deliveries[1].due);
    EXPECT_LT(out.deliveries[1].due, out.deliveries[2].due);
}

TEST_F(Session, SplitNeverMakesEmptyPieces)
{
    SimOptions options;
    // Asking for ten pieces of a 4-byte reply gives four one-byte pieces, never an empty one.
    options.splitPieces = 10;
    ControllerSession session(options);
    const SessionOutput out = send(session, {":SP#"});
    ASSERT_EQ(out.deliveries.size(), 4u);
    EXPECT_EQ(bytes(out), "!SP#");
}

TEST_F(Session, HangUpFollowsTheReplyToTheGivenCommand)
{
    SimOptions options;
    // The line hangs up right after the reply to the second command.
    options.hangUpAfter = 2;
    ControllerSession session(options);
    const SessionOutput first = send(session, {":R00#"}, 1s);
    EXPECT_FALSE(session.hungUp());
    // Both commands arrive in one chunk; ':R01#' is the second command, so the hang-up follows its
    // reply.
    const SessionOutput second = send(session, {":R01#:R02#"}, 2s);
    ASSERT_EQ(second.deliveries.size(), 2u);
    EXPECT_EQ(second.deliveries[0].bytes, "!R012AD00010#");
    // The hang-up is a delivery of its own, due no earlier than the reply before it.
    EXPECT_TRUE(second.deliveries[1].hangUp);
    EXPECT_GE(second.deliveries[1].due, second.deliveries[0].due);
    EXPECT_EQ(second.commands.size(), 1u); // ":R02#" never reached the controller
    EXPECT_TRUE(session.hungUp());
    // Once hung up, the session produces nothing for new input.
    EXPECT_TRUE(send(session, {":R00#"}, 3s).deliveries.empty());
}

// Restart silence counts on the session's time like everything else.
TEST_F(Session, RestartInTheMiddleOfASequence)
{
    SimOptions options;
    // With 200 ms of silence, both commands at 1 s fall inside it, and ':S#' at exactly 1.2 s is
    // answered.
    options.restartSilence = 200ms;
    ControllerSession session(options);
    const SessionOutput during = send(session, {":SR#", ":R00#"}, 1s);
    EXPECT_EQ(answered(during), (std::vector<bool> {false, false}));
    EXPECT_EQ(bytes(send(session, {":S#"}, 1s + 200ms)), "!S00030000#");
}

struct PacingCase
{
    const char *name;
    // A baud of 0 turns pacing off, leaving only the turnaround delay.
    int baud;
    // Gap between the end of the command on the line and the start of the reply.
    SimTime turnaround;
    std::vector<std::pair<SimTime, const char *>> arrivals;
    std::vector<SimTime> due; // of every delivery, in order
};

class Pacing : public ::testing::TestWithParam<PacingCase>
{
};

// A 13-character reply after a 5-character command at 9600 baud 8N1: 18 x 10
// bits take 18750 us.
TEST_P(Pacing, ReplyArrivesWhenTheLineWouldHaveCarriedIt)
{
    SimOptions options;
    options.baud = GetParam().baud;
    options.turnaround = GetParam().turnaround;
    ControllerSession session(options);
    std::vector<SimTime> due;
    for (const auto &[at, bytes] : GetParam().arrivals)
        for (const auto &d : session.receive(QByteArray(bytes), at).deliveries)
            due.push_back(d.due);
    EXPECT_EQ(due, GetParam().due);
}

// At 9600 baud 8N1 a character takes about 1041.67 us. At9600: 1 s, plus 5 command characters
// (5208 us), plus 2 ms, plus 13 reply characters (13542 us), gives 1,020,750 us. At 115200, 180
// bits take 1562.5 us, rounded up to 1563. SlowSender: the '#' arrives at 100 ms, so the reply
// ends at 102 ms + 13542 us. SecondReply: the second reply waits for the first to end at 18750 us,
// then adds 13542 us. ShortReply: 8 characters take 8333.3 us, rounded up to 8334.
const PacingCase kPacingCases[] = {
    {"NoPacingOnlyTurnaround", 0, 2ms, {{1s, ":R00#"}}, {SimTime(1'002'000)}},
    {"At9600", 9600, 2ms, {{1s, ":R00#"}}, {SimTime(1'020'750)}},
    {"At115200RoundsUp", 115200, 2ms, {{1s, ":R00#"}}, {SimTime(1'003'563)}},
    {"SlowSenderTailArrivesLate", 9600, 2ms, {{0s, ":R0"}, {100ms, "0#"}}, {SimTime(115'542)}},
    {"SecondReplyWaitsForTheFirst", 9600, 0ms, {{0s, ":R00#:R01#"}}, {SimTime(18'750), SimTime(32'292)}},
    {"ShortReplyIsQuicker", 9600, 0ms, {{0s, ":SP#"}}, {SimTime(8'334)}},
};

INSTANTIATE_TEST_SUITE_P(
    Sim, Pacing, ::testing::ValuesIn(kPacingCases), [](const auto &info) { return std::string(info.param.name); });

TEST(PacingSplit, PiecesArriveAsTheirLastCharacterWould)
{
    SimOptions options;
    options.baud = 9600;
    options.turnaround = 0ms;
    options.splitPieces = 2;
    ControllerSession session(options);
    // Turnaround is 0 and pacing is at 9600 baud, so the whole reply ends at 18750 us, as in the
    // single-reply case.
    const SessionOutput out = session.receive(":R00#", kStart);
    ASSERT_EQ(out.deliveries.size(), 2u);
    // "!R0001" (6 characters) is on the line 7 characters before the end.
    EXPECT_EQ(out.deliveries[0].due, SimTime(18'750 - 7'292));
    // The last piece is due when its '#' would be on the line. The first piece is due 7 characters
    // earlier: 70 bits, 7292 us rounded up.
    EXPECT_EQ(out.deliveries[1].due, SimTime(18'750));
}

// ---------------------------------------------------------------------------
// The in-process port.

class Port : public ::testing::Test
{
protected:
    // A fresh port per call, so its controller starts over. Tests that close and reopen the same
    // port keep the controller.
    void openWith(const SimOptions &options)
    {
        port = std::make_unique<SimulatedPort>(options);
        ASSERT_TRUE(port->open(QStringLiteral("SIMULATOR"), 9600).ok());
        // Counts readyRead signals and drains everything available on each one into received.
        QObject::connect(port.get(), &SerialPort::readyRead, [this] {
            ++readyReads;
            received += port->readAll();
        });
    }
    bool waitFor(const QByteArray &text)
    {
        // True once the text has arrived. How long to wait before giving up is left to pumpUntil.
        return pumpUntil([&] { return received.contains(text); });
    }

    std::unique_ptr<SimulatedPort> port;
    QByteArray received;
    int readyReads = 0;
};

TEST_F(Port, OpensOnlyUnderItsName)
{
    // Names are matched exactly, so the lower-case name, other device names and the empty name all
    // fail with NotFound and a message.
    SimulatedPort sim;
    for (const char *name : {"COM1", "simulator", "/dev/ttyUSB0", ""}) {
        const PortOpenResult result = sim.open(QString::fromLatin1(name), 9600);
        EXPECT_EQ(result.error, PortOpenError::NotFound) << name;
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_FALSE(sim.isOpen());
    }
    EXPECT_TRUE(sim.open(QString::fromLatin1(kSimulatorPortName), 9600).ok());
    EXPECT_TRUE(sim.isOpen());
}

TEST_F(Port, RepliesThroughTheEventLoop)
{
    openWith(SimOptions {});
    // The command spans two writes. Nothing is received until the event loop runs.
    port->write(":R0");
    port->write("1#");
    EXPECT_TRUE(received.isEmpty()); // never inside write()
    ASSERT_TRUE(waitFor("#"));
    EXPECT_EQ(received, "!R012AD00010#");
}

TEST_F(Port, SplitReplyIsOneReadyReadPerPiece)
{
    SimOptions options;
    options.splitPieces = 3;
    openWith(options);
    port->write(":R00#");
    ASSERT_TRUE(waitFor("#"));
    EXPECT_EQ(received, "!R0001000000#");
    // Three pieces mean three separate readyRead signals, each drained by the handler.
    EXPECT_EQ(readyReads, 3);
}

TEST_F(Port, PacedReplyIsNotEarly)
{
    SimOptions options;
    options.baud = 9600;
    openWith(options);
    // A wall-clock timer is used because this port, with no injected clock, paces on real time.
    QElapsedTimer clock;
    clock.start();
    port->write(":R00#");
    ASSERT_TRUE(waitFor("#"));
    EXPECT_GE(clock.nsecsElapsed(), 20'750'000); // 18 characters at 9600 baud + 2 ms
}

TEST_F(Port, CloseLosesRepliesOnTheirWay)
{
    openWith(SimOptions {});
    port->write(":R00#");
    // Closing before the event loop runs discards the pending ':R00#' reply, so only the ':R01#'
    // reply arrives after reopening.
    port->close();
    ASSERT_TRUE(port->open(QStringLiteral("SIMULATOR"), 9600).ok());
    port->write(":R01#");
    ASSERT_TRUE(waitFor("#"));
    EXPECT_EQ(received, "!R012AD00010#");
}

TEST_F(Port, ControllerKeepsItsRegistersAcrossReopen)
{
    openWith(SimOptions {});
    port->write(":W2278563412#");
    ASSERT_TRUE(waitFor("#"));
    port->close();
    // Reopening keeps the same controller, so R22 still holds the write made before the close.
    received.clear();
    ASSERT_TRUE(port->open(QStringLiteral("SIMULATOR"), 9600).ok());
    port->write(":R22#");
    ASSERT_TRUE(waitFor("#"));
    EXPECT_EQ(received, "!R2278563412#");
}

TEST_F(Port, HangUpClosesAndReportsOnce)
{
    SimOptions options;
    options.hangUpAfter = 1;
    openWith(options);
    // Counts connectionLost emissions, which must reach exactly one.
    QSignalSpy lost(port.get(), &SerialPort::connectionLost);
    port->write(":R00#");
    ASSERT_TRUE(pumpUntil([&] { return lost.count() > 0; }));
    EXPECT_EQ(received, "!R0001000000#");
    EXPECT_FALSE(port->isOpen());
    // A write after the hang-up produces no reply and no second signal, even with events pumped
    // for 50 ms.
    port->write(":R00#");
    pumpFor(50ms);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(received, "!R0001000000#");
}

TEST_F(Port, RecordKeepsEveryCommandInOrder)
{
    SimOptions options;
    options.dropLetters = "N";
    openWith(options);
    // Recording is on before any write. The record also lists commands whose replies were dropped,
    // marked unanswered.
    port->setRecording(true);
    // ':S' is completed by the next write, so the third command is framed across two writes.
    port->write(":R00#:N00#:S");
    port->write("P#");
    ASSERT_TRUE(waitFor("!SP#"));
    const auto &record = port->record();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0].command, ":R00#");
    EXPECT_EQ(record[1].command, ":N00#");
    EXPECT_FALSE(record[1].answered);
    EXPECT_EQ(record[2].command, ":SP#");
    EXPECT_EQ(record[2].number, 3);
    EXPECT_LE(record[0].at, record[2].at);
}

// The restart silence runs on the port's clock, not on the wall clock.
TEST_F(Port, InjectedClockGovernsTheController)
{
    SimTime now {0};
    SimOptions options;
    options.restartSilence = 10s;
    // The clock lambda returns now, which the test moves by hand.
    SimulatedPort sim(options, [&now] { return now; });
    ASSERT_TRUE(sim.open(QStringLiteral("SIMULATOR"), 9600).ok());
    QByteArray got;
    QObject::connect(&sim, &SerialPort::readyRead, [&] { got += sim.readAll(); });
    // ':SR#' at time 0 starts 10 s of silence on the injected clock.
    sim.write(":SR#");
    now = 10s;
    // Written at exactly 10 s, the end of the silence, so it is answered.
    sim.write(":S#");
    // Moving the clock past the reply's due time lets the delivery go out once events are pumped.
    now = 11s;
    ASSERT_TRUE(pumpUntil([&] { return got.contains('#'); }));
    EXPECT_EQ(got, "!S00030000#");
}

TEST_F(Port, RestartThenStatusPollSeesSoftwareReset)
{
    SimOptions options;
    options.restartSilence = 100ms;
    openWith(options);
    port->write(":SR#");
    // Poll as the profile wizard does until the controller answers again.
    ASSERT_TRUE(pumpUntil([&] {
        if (!received.contains('#'))
            port->write(":S#");
        return received.contains('#');
    }));
    EXPECT_EQ(received.left(11), "!S00030000#");
}

// ---------------------------------------------------------------------------
// kalvenor-sim's command line.

TEST(SimCommandLineParse, EveryOptionReachesItsField)
{
    SimCommandLine commandLine;
    ASSERT_TRUE(commandLine.parse({"kalvenor-sim", "--device-type", "2", "--product-config", "0x2000000E",
        "--product-name", "QAD70", "--vendor-name", "NORDWIND", "--serial", "B-291", "--date-code", "07/12/21",
        "--firmware-version", "-5", "--chip", "sam3n2b", "--reset-cause", "2", "--restart-ms", "1500", "--baud", "9600",
        "--turnaround-ms", "0", "--drop-every", "7", "--drop-letters", "rn", "--garbage", "3", "--split", "4",
        "--silent-from", "20", "--hang-up-after", "30", "--record", "/tmp/x.txt", "--corrupt-page", "5",
        "--no-boot-loader", "--power-cycle", "--keep-product-config", "--write-image", "/tmp/fw.bin", "--image-version",
        "-7", "--image-size", "4096"}))
        << commandLine.errorText().toStdString();
    const SimOptions &o = commandLine.options();
    EXPECT_EQ(o.deviceType, 2);
    EXPECT_EQ(o.productConfig, 0x2000000Eu);
    EXPECT_EQ(o.productName, QStringLiteral("QAD70"));
    EXPECT_EQ(o.vendorName, QStringLiteral("NORDWIND"));
    // "B-291" becomes 0x42000123: 291 is 0x123 in the low bytes, and the letter's character code
    // is in the top byte.
    EXPECT_EQ(o.serialNumber, 0x42000123u);
    // "07/12/21" puts 7, 12 and 21 in the three low bytes, first field lowest.
    EXPECT_EQ(o.dateCode, 0x00150C07u);
    EXPECT_EQ(o.firmwareVersion, -5);
    // The name sam3n2b maps to a fixed chip word. The next test shows that a raw hex word is
    // accepted too.
    EXPECT_EQ(o.chipWord, 0x29490760u);
    EXPECT_EQ(o.resetCause, 2);
    EXPECT_EQ(o.restartSilence, SimTime(1500ms));
    EXPECT_EQ(o.baud, 9600);
    EXPECT_EQ(o.turnaround, SimTime(0ms));
    EXPECT_EQ(o.dropEvery, 7);
    // Drop letters are stored upper-cased, to match the upper-case command letters.
    EXPECT_EQ(o.dropLetters, "RN");
    EXPECT_EQ(o.garbageBytes, 3);
    EXPECT_EQ(o.splitPieces, 4);
    EXPECT_EQ(o.silentFrom, 20);
    EXPECT_EQ(o.hangUpAfter, 30);
    EXPECT_TRUE(o.keepProductConfig);
    EXPECT_EQ(commandLine.recordPath(), QStringLiteral("/tmp/x.txt"));
    EXPECT_EQ(o.corruptPage, 5);
    // --no-boot-loader sets bootLoaderSilent, and --power-cycle sets powerCycleAfterFlash.
    EXPECT_TRUE(o.bootLoaderSilent);
    EXPECT_TRUE(o.powerCycleAfterFlash);
    EXPECT_EQ(commandLine.imagePath(), QStringLiteral("/tmp/fw.bin"));
    EXPECT_EQ(commandLine.imageVersion(), -7);
    EXPECT_EQ(commandLine.imageSize(), 4096);
}

TEST(SimCommandLineParse, RawNumbersAndDefaults)
{
    SimCommandLine commandLine;
    ASSERT_TRUE(commandLine.parse({"kalvenor-sim", "--serial", "0", "--chip", "0x289B09E1", "--date-code", "010/2/3"}));
    EXPECT_EQ(commandLine.options().serialNumber, 0u);
    EXPECT_EQ(commandLine.options().chipWord, 0x289B09E1u);
    EXPECT_EQ(commandLine.options().dateCode, 0x0003020Au); // "010" is ten, not octal
    EXPECT_FALSE(commandLine.options().keepProductConfig);
    EXPECT_EQ(commandLine.options().productName, QStringLiteral("QAV50"));
    EXPECT_FALSE(commandLine.helpRequested());
    // The default corruptPage is -1, a value the parser refuses from the command line.
    EXPECT_EQ(commandLine.options().corruptPage, -1);
    EXPECT_FALSE(commandLine.options().bootLoaderSilent);
    EXPECT_FALSE(commandLine.options().powerCycleAfterFlash);
    EXPECT_TRUE(commandLine.imagePath().isEmpty());
}

struct BadArgumentCase
{
    const char *name;
    std::vector<const char *> arguments;
    const char *mentions;
};

class SimCommandLineBad : public ::testing::TestWithParam<BadArgumentCase>
{
};

TEST_P(SimCommandLineBad, RefusedWithTheOptionNamed)
{
    // The program name comes first, as argument zero, just as the real main passes it.
    QStringList arguments {QStringLiteral("kalvenor-sim")};
    for (const char *a : GetParam().arguments)
        arguments << QString::fromUtf8(a);
    SimCommandLine commandLine;
    EXPECT_FALSE(commandLine.parse(arguments));
    EXPECT_TRUE(commandLine.errorText().contains(QLatin1String(GetParam().mentions)))
        << commandLine.errorText().toStdString();
}

// The limits shown: the device type must fit a byte, and the product name holds at most 11
// characters. The vendor name must use single-byte characters. The serial number must stay below
// 16777216 (2^24) after the letter. The date code needs three byte-sized parts. Firmware and image
// versions stay within signed 16 bits, so 32768 and 40000 are refused while -5 and -7 pass. Split
// and image size must be positive, and drop letters must be letters only.
const BadArgumentCase kBadArguments[] = {
    {"DeviceTypeTooBig", {"--device-type", "256"}, "device-type"},
    {"ProductNameTooLong", {"--product-name", "QAV50-ABCDEF"}, "product-name"},
    {"VendorNameNotSingleByte", {"--vendor-name", "Ω-Werk"}, "vendor-name"},
    {"SerialNumberTooBig", {"--serial", "K-16777216"}, "serial"},
    {"SerialWithoutNumber", {"--serial", "K-"}, "serial"},
    {"DateCodeTwoParts", {"--date-code", "07/12"}, "date-code"},
    {"DateCodeByteTooBig", {"--date-code", "07/12/256"}, "date-code"},
    {"FirmwareVersionPast16Bits", {"--firmware-version", "32768"}, "firmware-version"},
    {"UnknownChip", {"--chip", "SAM7X"}, "chip"},
    {"NegativeBaud", {"--baud", "-1"}, "baud"},
    {"SplitZero", {"--split", "0"}, "split"},
    {"DropDigits", {"--drop-letters", "R1"}, "drop-letters"},
    {"CorruptPageNegative", {"--corrupt-page", "-1"}, "corrupt-page"},
    {"ImageSizeZero", {"--image-size", "0"}, "image-size"},
    {"ImageVersionPast16Bits", {"--image-version", "40000"}, "image-version"},
    {"UnknownOption", {"--colour", "red"}, "colour"},
    {"StrayArgument", {"extra"}, "extra"},
};

INSTANTIATE_TEST_SUITE_P(Sim, SimCommandLineBad, ::testing::ValuesIn(kBadArguments),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The kalvenor-sim program on a pseudo-terminal, through plain descriptors.

class SimProgram : public ::testing::Test
{
protected:
    void start(QStringList arguments)
    {
        // Every run records to a file in the temporary directory, which is removed along with the
        // fixture.
        arguments << QStringLiteral("--record") << dir.filePath(QStringLiteral("record.txt"));
        process.start(QStringLiteral(KALVENOR_BIN_DIR "/kalvenor-sim"), arguments);
        ASSERT_TRUE(process.waitForStarted(10'000)) << process.errorString().toStdString();
        // The program prints its terminal's device path as the first line of standard output; the
        // test waits for that line before opening.
        ASSERT_TRUE(pumpUntil([&] { return process.canReadLine(); }));
        devicePath = QString::fromLocal8Bit(process.readLine()).trimmed();
        ASSERT_TRUE(devicePath.startsWith(QLatin1String("/dev/"))) << devicePath.toStdString();

        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_NONBLOCK
        // lets readReply rely on poll instead of blocking reads.
        fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        termios tio {};
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::cfmakeraw(&tio);
        // Raw mode turns off echo and line processing, so command and reply bytes pass unchanged.
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    }
    // Closes the descriptor first, then kills the program if a test left it running.
    ~SimProgram() override
    {
        if (fd >= 0)
            ::close(fd);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10'000);
        }
    }
    void send(const char *command)
    {
        // A short write fails the test; nothing is retried.
        ASSERT_EQ(::write(fd, command, std::strlen(command)), ssize_t(std::strlen(command)));
    }

    // Reads until the text ends with '#' or the line hangs up (read gives 0
    // or fails with EIO).
    QByteArray readReply(bool *hungUp = nullptr)
    {
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        while (!reply.endsWith('#') && clock.elapsed() < 10'000) {
            // Each poll waits at most 100 ms. A timeout or poll error simply loops until the 10 s
            // deadline.
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[64];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                reply.append(chunk, n);
            } else if (n == 0 || errno == EIO || (p.revents & POLLHUP)) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
        }
        return reply;
    }

    // Processor time the simulator has used, from /proc/<pid>/stat.
    long cpuTicks()
    {
        // Returns -1 when the stat file cannot be opened, for example after the process has
        // exited.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // Fields after the command name in parentheses; utime and stime are
        // the 12th and 13th of them.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // value() gives an empty entry if the line is short, and that parses as 0.
        return fields.value(11).toLong() + fields.value(12).toLong();
    }

    QTemporaryDir dir;
    QProcess process;
    QString devicePath;
    int fd = -1;
};

TEST_F(SimProgram, ServesTheControllerAndRecordsCommands)
{
    start({QStringLiteral("--product-name"), QStringLiteral("QAB653")});
    send(":R0D#");
    EXPECT_EQ(readReply(), "!R0D51414236#");
    // ':S' and '#' are sent separately, so the program must frame a command across reads.
    send(":S");
    send("#");
    EXPECT_EQ(readReply(), "!S00000000#");

    QFile record(dir.filePath(QStringLiteral("record.txt")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // Each recorded line is a number, a space and the command text.
    const QList<QByteArray> lines = record.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last line end
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ :R0D#$")).match(QString::fromLatin1(lines[0])).hasMatch())
        << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(" :S#")) << lines[1].constData();

    // terminate() sends SIGTERM, which must lead to a normal exit with code 0.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

// Closing our end and opening it again must not leave the simulator reading
// errors in a loop: it keeps serving the next client.
TEST_F(SimProgram, KeepsServingAfterTheClientCloses)
{
    start({});
    ::close(fd);
    // The same terminal is reopened as a new client, and it must be answered.
    fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    send(":R00#");
    EXPECT_EQ(readReply(), "!R0001000000#");

    // With no client at all the simulator must sit idle, not spin on read
    // errors of the terminal.
    ::close(fd);
    // Marks the descriptor closed so the destructor does not close it a second time.
    fd = -1;
    // Processor ticks are sampled around a half-second idle period with no client attached.
    const long before = cpuTicks();
    pumpFor(500ms);
    EXPECT_LT(cpuTicks() - before, ::sysconf(_SC_CLK_TCK) / 10); // under 20% of the half second
    EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(SimProgram, HangUpEndsTheLineAndTheProgram)
{
    start({QStringLiteral("--hang-up-after"), QStringLiteral("1")});
    send(":R00#");
    EXPECT_EQ(readReply(), "!R0001000000#");
    bool hungUp = false;
    // The second read sees the hang-up instead of further bytes.
    readReply(&hungUp);
    EXPECT_TRUE(hungUp);
    // After hanging up, the program ends on its own with exit code 0.
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(SimProgram, BadOptionExitsWithUsageError)
{
    // Started without start(), because start() waits for a device path line. A bad option must
    // exit with code 2 and name the option on standard error.
    process.start(QStringLiteral(KALVENOR_BIN_DIR "/kalvenor-sim"), {QStringLiteral("--split"), QStringLiteral("0")});
    ASSERT_TRUE(process.waitForFinished(10'000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--split"));
}

} // namespace
