// Every fault the line, the controller and the file system can show, against
// the shipped programs: kalvenor-cli's read-all, save, load and send, and the
// window's page read, each talking to kalvenor-sim on a pseudo-terminal. One
// row per fault; each row says what must still hold.

#include "app/session.h"
#include "sim/portfactory.h"
#include "support/casename.h"
#include "support/eventpump.h"
#include "support/simprocess.h"
#include "support/testfiles.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/pagearea.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

// No run may take longer than this, whatever the fault: a hang fails the row.
constexpr auto kRunBound = 60s;
// The old file every save row starts from.
const QByteArray kOldFile = "#CFG_Format=1\r\nN 40 01000000\r\n";

enum class Operation { ReadAll, Save, Load, Send };

enum class Surrounding {
    Plain,
    ReadOnlySettings, // the port comes from a settings file nobody may write
    FullFileSystem, // files may grow to 1 KiB only
    MissingFolder, // the save target's folder does not exist
    VanishingPort, // the simulator is killed mid-sequence: its terminal goes away
};

// What a save leaves behind.
enum class Saved { Nothing, OldFileIntact, CompleteNewFile };

struct CliFaultRow
{
    const char *name;
    Operation operation;
    QStringList simOptions;
    Surrounding surrounding;
    int exitCode;
    const char *message; // a part of standard error; "" when it must be empty
    Saved saved; // save rows
    bool storeSent; // load rows: ":SU#" reaches the controller
};

struct CliOutcome
{
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Rows whose simulator leaves commands unanswered are about time-outs and
// run with the eight ticks every program uses. In every other row the
// simulator answers each command, so the link is given kPatientReplyTicks: a
// pseudo-terminal stalled by a busy machine must not pass for a fault.
bool aboutTimeouts(const QStringList &simOptions)
{
    for (const char *silencing : {"--silent-from", "--drop-every", "--drop-letters", "--restart-ms"})
        if (simOptions.contains(QLatin1String(silencing)))
            return true;
    return false;
}

QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList commandsSent(const QString &trafficLog)
{
    QStringList sent;
    for (const QString &line : QString::fromLatin1(fileContents(trafficLog)).split(QStringLiteral("\r\n")))
        sent << line;
    return sent;
}

class CliFaultMatrix : public ::testing::TestWithParam<CliFaultRow>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // kalvenor-cli as shipped, copied beside its settings file when the row
    // takes the port from there.
    CliOutcome run(const QStringList &arguments, SimProcess &sim)
    {
        QProcess cli;
        QString program = binPath(QStringLiteral("kalvenor-cli"));
        QStringList fullArguments = arguments;
        if (GetParam().surrounding == Surrounding::ReadOnlySettings) {
            program = path("kalvenor-cli");
            EXPECT_TRUE(QFile::copy(binPath(QStringLiteral("kalvenor-cli")), program));
            QFile::setPermissions(program, QFile::permissions(binPath(QStringLiteral("kalvenor-cli"))));
            writeFile(path("kalvenor-config.ini"), "[default]\r\nPORT=" + sim.ptyPath().toLocal8Bit() + "\r\n");
            QFile::setPermissions(path("kalvenor-config.ini"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            m_settingsBefore = fileContents(path("kalvenor-config.ini"));
        } else {
            fullArguments = QStringList {QStringLiteral("--port"), sim.ptyPath()} + arguments;
        }
        if (!aboutTimeouts(GetParam().simOptions))
            cli.setProcessEnvironment(patientCliEnvironment());
        cli.setProgram(program);
        cli.setArguments(
            QStringList {QStringLiteral("--log"), m_traffic.filePath(QStringLiteral("traffic"))} + fullArguments);
        if (GetParam().surrounding == Surrounding::FullFileSystem) {
            cli.setChildProcessModifier([] {
                // A write past the limit then fails with EFBIG, as on a full disk,
                // instead of killing the program.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit {1024, 1024};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        cli.start();

        if (GetParam().surrounding == Surrounding::VanishingPort) {
            EXPECT_TRUE(sim.waitForRecord(20));
            sim.process().kill();
            sim.process().waitForFinished();
        }
        CliOutcome outcome;
        outcome.finished = cli.waitForFinished(int(std::chrono::milliseconds(kRunBound).count()));
        if (!outcome.finished) {
            cli.kill();
            cli.waitForFinished();
        }
        outcome.crashed = cli.exitStatus() != QProcess::NormalExit;
        outcome.exitCode = cli.exitCode();
        outcome.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        outcome.err = QString::fromLocal8Bit(cli.readAllStandardError());
        return outcome;
    }

    QStringList traffic() const { return commandsSent(m_traffic.filePath(QStringLiteral("traffic"))); }

    QTemporaryDir m_dir;
    QTemporaryDir m_traffic; // the traffic log lives apart from the files a save must not litter
    QByteArray m_settingsBefore;
};

TEST_P(CliFaultMatrix, EndsInTimeWithAClearMessageAndNoDamagedFile)
{
    const CliFaultRow &row = GetParam();
    QStringList options = row.simOptions;
    if (row.surrounding == Surrounding::VanishingPort)
        options << QStringLiteral("--baud") << QStringLiteral("9600"); // slow enough to be killed mid-read
    SimProcess sim(options);
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    QString target = path("saved.cfg");
    if (row.surrounding == Surrounding::MissingFolder)
        target = path("no-such-folder/saved.cfg");
    else if (row.operation == Operation::Save)
        writeFile(target, kOldFile);
    // A file of the simulated controller's type with its identity.
    const QString loaded = path("type0.cfg");
    if (row.operation == Operation::Load) {
        QByteArray file = testData(QStringLiteral("save_type0.cfg"));
        file.replace("R 0 00020100\r\n", "R 0 01000000\r\n").replace("R 1 01020100\r\n", "R 1 2AD00010\r\n");
        writeFile(loaded, file);
    }

    QStringList arguments;
    switch (row.operation) {
    case Operation::ReadAll:
        arguments = {QStringLiteral("read-all")};
        break;
    case Operation::Save:
        arguments = {QStringLiteral("save"), target};
        break;
    case Operation::Load:
        arguments = {QStringLiteral("load"), loaded};
        break;
    case Operation::Send:
        arguments = {QStringLiteral("send"), QStringLiteral(":R00#"), QStringLiteral(":SR#"), QStringLiteral(":R01#"),
            QStringLiteral(":R02#"), QStringLiteral(":R03#"), QStringLiteral(":S#")};
        break;
    }
    const CliOutcome outcome = run(arguments, sim);

    // No hang, no crash, the documented exit code.
    ASSERT_TRUE(outcome.finished) << "still running after " << kRunBound.count() << " s";
    ASSERT_FALSE(outcome.crashed) << outcome.err.toStdString();
    EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.err.toStdString();

    // A clear message: every line says who speaks, and the row's words are there.
    for (const QString &line : lines(outcome.err))
        EXPECT_TRUE(line.startsWith(QStringLiteral("kalvenor-cli: "))) << line.toStdString();
    if (*row.message)
        EXPECT_TRUE(outcome.err.contains(QLatin1String(row.message))) << outcome.err.toStdString();
    else
        EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();

    if (row.operation == Operation::ReadAll && row.exitCode == 0)
        EXPECT_EQ(lines(outcome.out).size(), 256);

    // A save leaves the old file or a complete new one, never a part, and no
    // temporary file beside it.
    if (row.operation == Operation::Save) {
        switch (row.saved) {
        case Saved::Nothing:
            EXPECT_FALSE(QFile::exists(target));
            break;
        case Saved::OldFileIntact:
            EXPECT_EQ(fileContents(target), kOldFile);
            break;
        case Saved::CompleteNewFile: {
            const QByteArray saved = fileContents(target);
            EXPECT_TRUE(saved.startsWith("#CFG_Format=1\r\nR 0 01000000\r\nR 1 2AD00010\r\n"));
            EXPECT_TRUE(saved.endsWith("S 0 00000000\r\n"));
            EXPECT_EQ(saved.count("\r\n"), 258);
            break;
        }
        }
        const QStringList present = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        const QStringList expected
            = row.saved == Saved::Nothing ? QStringList {} : QStringList {QStringLiteral("saved.cfg")};
        EXPECT_EQ(present, expected);
    }

    // A load stores the configuration only after every write was confirmed.
    if (row.operation == Operation::Load) {
        const QStringList log = traffic();
        bool unconfirmedWrite = false;
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (log[i] == QLatin1String("[Tx] :SU#"))
                EXPECT_FALSE(unconfirmedWrite) << ":SU# after a write without a reply";
            if (log[i].startsWith(QLatin1String("[Tx] :W"))
                && (i + 1 == log.size() || !log[i + 1].startsWith(QLatin1String("[Rx] !W"))))
                unconfirmedWrite = true;
        }
        EXPECT_EQ(log.contains(QStringLiteral("[Tx] :SU#")), row.storeSent);
    }

    if (row.surrounding == Surrounding::ReadOnlySettings)
        EXPECT_EQ(fileContents(path("kalvenor-config.ini")), m_settingsBefore) << "the settings file was rewritten";
}

QStringList opts(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *w : words)
        list << QLatin1String(w);
    return list;
}

const char kNoAnswer[] = "the controller did not answer";
const char kLost[] = "connection lost: ";

const CliFaultRow kCliRows[] = {
    // The line and the controller.
    {"silent controller, read-all", Operation::ReadAll, opts({"--silent-from", "1"}), Surrounding::Plain, 3,
        "the controller did not answer (is it connected", Saved::Nothing, false},
    {"silent controller, save", Operation::Save, opts({"--silent-from", "1"}), Surrounding::Plain, 3, kNoAnswer,
        Saved::OldFileIntact, false},
    {"silent controller, load", Operation::Load, opts({"--silent-from", "1"}), Surrounding::Plain, 3,
        "nothing was written", Saved::Nothing, false},
    {"silent from command 101, read-all", Operation::ReadAll, opts({"--silent-from", "101"}), Surrounding::Plain, 3,
        "stopped answering from :R64#", Saved::Nothing, false},
    {"silent from command 101, save", Operation::Save, opts({"--silent-from", "101"}), Surrounding::Plain, 3,
        "156 of 256 registers did not answer (100-255); nothing was saved", Saved::OldFileIntact, false},
    {"silent from command 40, load", Operation::Load, opts({"--silent-from", "40"}), Surrounding::Plain, 3,
        ":SU# was not sent, so the controller has not applied the load", Saved::Nothing, false},
    {"every 50th reply dropped, read-all", Operation::ReadAll, opts({"--drop-every", "50"}), Surrounding::Plain, 3,
        "5 of 256 registers did not answer", Saved::Nothing, false},
    {"every 50th reply dropped, save", Operation::Save, opts({"--drop-every", "50"}), Surrounding::Plain, 3,
        "nothing was saved", Saved::OldFileIntact, false},
    {"every 50th reply dropped, load", Operation::Load, opts({"--drop-every", "50"}), Surrounding::Plain, 3,
        ":SU# was not sent, so the controller has not applied the load", Saved::Nothing, false},
    {"garbage before replies, read-all", Operation::ReadAll, opts({"--garbage", "7"}), Surrounding::Plain, 0, "",
        Saved::Nothing, false},
    {"garbage before replies, save", Operation::Save, opts({"--garbage", "7"}), Surrounding::Plain, 0, "",
        Saved::CompleteNewFile, false},
    {"garbage before replies, load", Operation::Load, opts({"--garbage", "7"}), Surrounding::Plain, 0, "",
        Saved::Nothing, true},
    {"replies split in pieces, read-all", Operation::ReadAll, opts({"--split", "5"}), Surrounding::Plain, 0, "",
        Saved::Nothing, false},
    {"replies split in pieces, save", Operation::Save, opts({"--split", "5"}), Surrounding::Plain, 0, "",
        Saved::CompleteNewFile, false},
    {"replies split in pieces, load", Operation::Load, opts({"--split", "5"}), Surrounding::Plain, 0, "",
        Saved::Nothing, true},
    {"restart mid-sequence, send", Operation::Send, opts({"--restart-ms", "250"}), Surrounding::Plain, 3,
        "the controller did not answer", Saved::Nothing, false},
    {"hang-up mid-sequence, read-all", Operation::ReadAll, opts({"--hang-up-after", "20"}), Surrounding::Plain, 3,
        kLost, Saved::Nothing, false},
    {"hang-up mid-sequence, save", Operation::Save, opts({"--hang-up-after", "20"}), Surrounding::Plain, 3, kLost,
        Saved::OldFileIntact, false},
    {"hang-up mid-sequence, load", Operation::Load, opts({"--hang-up-after", "100"}), Surrounding::Plain, 3, kLost,
        Saved::Nothing, false},
    // The files and the port.
    {"read-only settings file, read-all", Operation::ReadAll, {}, Surrounding::ReadOnlySettings, 0, "", Saved::Nothing,
        false},
    {"full file system, save", Operation::Save, {}, Surrounding::FullFileSystem, 1, "cannot write",
        Saved::OldFileIntact, false},
    {"save target in a missing folder", Operation::Save, {}, Surrounding::MissingFolder, 1, "cannot write",
        Saved::Nothing, false},
    {"port that vanishes, read-all", Operation::ReadAll, {}, Surrounding::VanishingPort, 3, kLost, Saved::Nothing,
        false},
    {"port that vanishes, save", Operation::Save, {}, Surrounding::VanishingPort, 3, kLost, Saved::OldFileIntact,
        false},
};

INSTANTIATE_TEST_SUITE_P(Faults, CliFaultMatrix, ::testing::ValuesIn(kCliRows), ByCaseName());

// ---------------------------------------------------------------------------
// The window's page read: the device page's identity read at start-up and
// again on a click of its tab.

class SilentDialogs : public Dialogs
{
public:
    QString openFileName(QWidget *, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &) override { return {}; }
    void message(QWidget *, QMessageBox::Icon, const QString &title, const QString &text) override
    {
        messages << title + QStringLiteral(": ") + text;
    }
    bool question(QWidget *, QMessageBox::Icon, const QString &, const QString &, bool) override { return false; }
    QStringList messages;
};

struct WindowFaultRow
{
    const char *name;
    QStringList simOptions;
    bool vanishingPort;
    bool pageFilled; // the read recovers and the page shows the controller
    const char *portStatus; // a part of the port status line; "" when it stays empty
};

class WindowFaultMatrix : public ::testing::TestWithParam<WindowFaultRow>
{
};

TEST_P(WindowFaultMatrix, PageReadEndsInTimeAndTheWindowSaysWhy)
{
    const WindowFaultRow &row = GetParam();
    QStringList options = row.simOptions;
    if (row.vanishingPort)
        options << QStringLiteral("--baud") << QStringLiteral("1200");
    SimProcess sim(options);
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();

    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("kalvenor-config.ini")),
        "[default]\r\nPORT=" + sim.ptyPath().toLocal8Bit() + "\r\nLANG_DLL=\r\n");
    SessionSetup setup;
    setup.settingsPath = dir.filePath(QStringLiteral("kalvenor-config.ini"));
    setup.vendorPath = dir.filePath(QStringLiteral("kalvenor-vendor.ini"));
    setup.languageDir = QStringLiteral(KALVENOR_BIN_DIR);
    setup.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    setup.makePort = createPort;
    const QString pty = sim.ptyPath();
    setup.listPorts = [pty] { return QList<PortEntry> {{pty, QStringLiteral("pseudo-terminal")}}; };
    AppSession session(std::move(setup));
    SilentDialogs dialogs;
    if (!aboutTimeouts(row.simOptions))
        session.link.setReplyTimeoutTicks(kPatientReplyTicks);
    Form1 window(session, dialogs);
    window.show();

    if (row.vanishingPort) {
        ASSERT_TRUE(sim.waitForRecord(3));
        sim.process().kill();
        sim.process().waitForFinished();
    }
    const auto readEnded = [&] { return !sim.record().isEmpty() && !session.link.isRunning(); };
    ASSERT_TRUE(pumpUntil(readEnded, kRunBound)) << "the page read never ended";

    // The page shows the controller only after a complete read; a read that
    // failed leaves it empty and the progress back at 0 %, never values that
    // did not come back.
    const QString product = window.pages()->identityLine(2)->text();
    const QString status = window.findChild<QLabel *>(QStringLiteral("LabelPortStatus"))->text();
    const QString progress = window.findChild<QLabel *>(QStringLiteral("LabelProg"))->text();
    if (row.pageFilled) {
        EXPECT_EQ(product, session.text(2500) + QStringLiteral(" KALVENOR 500"));
        EXPECT_EQ(progress, QStringLiteral("100%"));
    } else {
        EXPECT_TRUE(product.isEmpty()) << product.toStdString();
        EXPECT_EQ(progress, QStringLiteral("0%"));
    }
    if (*row.portStatus)
        EXPECT_TRUE(status.contains(QLatin1String(row.portStatus))) << status.toStdString();
    else
        EXPECT_TRUE(status.isEmpty()) << status.toStdString();

    // The window is not stuck: a second read of the page ends as well.
    const qsizetype before = sim.record().size();
    session.nav.NavTab1_Click(3);
    EXPECT_TRUE(pumpUntil([&] { return !session.link.isRunning(); }, kRunBound));
    if (!row.vanishingPort && row.pageFilled)
        EXPECT_GT(sim.record().size(), before);
}

const WindowFaultRow kWindowRows[] = {
    // A read that ends on a time-out says so in the status line.
    {"silent controller", opts({"--silent-from", "1"}), false, false, "No answer from the controller on"},
    {"silent from command 8", opts({"--silent-from", "8"}), false, false, "No answer from the controller on"},
    {"every 3rd reply dropped", opts({"--drop-every", "3"}), false, false, "No answer from the controller on"},
    {"garbage before replies", opts({"--garbage", "7"}), false, true, ""},
    {"replies split in pieces", opts({"--split", "5"}), false, true, ""},
    {"hang-up mid-sequence", opts({"--hang-up-after", "5"}), false, false, "was lost"},
    {"port that vanishes", {}, true, false, "was lost"},
};

INSTANTIATE_TEST_SUITE_P(Faults, WindowFaultMatrix, ::testing::ValuesIn(kWindowRows), ByCaseName());

} // namespace
