// kalvenor-cli on several simulated controllers at once: one process, one
// link per pseudo-terminal, the same commands as on one port.

#include "tests/support/eventpump.h"
#include "tests/support/qtprint.h"
#include "tests/support/simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Reads a whole file; a missing or unreadable file gives an empty array rather than an error, so
// callers see it as a content mismatch or an empty report.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses a JSON report; if the file is missing, malformed or its top level is not an array, the
// result is an empty array, which the size assertions then catch.
QJsonArray reportOf(const QString &path)
{
    return QJsonDocument::fromJson(contentsOf(path)).array();
}

// Looks up a report entry by its "port" value rather than by position, so the order the tool
// writes units in does not matter. With no match it returns an empty object, whose reads fall back
// to defaults such as toInt(-1) and so fail the comparisons.
QJsonObject entryFor(const QJsonArray &report, const QString &port)
{
    for (const QJsonValue &value : report) {
        if (value.toObject().value(QStringLiteral("port")).toString() == port)
            return value.toObject();
    }
    return {};
}

// Controllers that differ in their serial numbers, plus whatever fault each
// one is given.
class Bench : public ::testing::Test
{
protected:
    // Starts one simulator per serial, in order, passing it "--serial" and the fault options at
    // the same index; faults.value(i) yields an empty list when faults is shorter, so units
    // without a fault need no entry. An ASSERT here only leaves this helper, so the test body
    // still runs and fails later on the missing port or report.
    void start(const QStringList &serials, const QList<QStringList> &faults = {})
    {
        for (qsizetype i = 0; i < serials.size(); ++i) {
            m_sims.push_back(
                std::make_unique<SimProcess>(QStringList {QStringLiteral("--serial"), serials[i]} + faults.value(i)));
            ASSERT_FALSE(m_sims.back()->ptyPath().isEmpty()) << m_sims.back()->startError().toStdString();
        }
        ASSERT_TRUE(m_dir.isValid());
    }

    // Pseudo-terminal paths in the same order as m_sims, so index i here is the unit started with
    // serials[i].
    QStringList ports() const
    {
        QStringList list;
        for (const auto &sim : m_sims)
            list << sim->ptyPath();
        return list;
    }

    // --port for the first two, --ports for the rest: both add up.
    QStringList portOptions() const
    {
        const QStringList all = ports();
        QStringList options;
        // With four ports p0..p3 this gives "--port p0 --port p1 --ports p2,p3"; with two or
        // fewer, --ports is left out.
        for (qsizetype i = 0; i < all.size() && i < 2; ++i)
            options << QStringLiteral("--port") << all[i];
        if (all.size() > 2)
            options << QStringLiteral("--ports") << all.mid(2).join(QLatin1Char(','));
        return options;
    }

    // Puts the port options before the command and allows each run up to 120 seconds.
    CliRun cli(const QStringList &arguments, const QProcessEnvironment &environment = patientCliEnvironment())
    {
        return runCliIn(environment, portOptions() + arguments, 120s);
    }

    // Paths inside the per-test temporary directory, which is removed with the fixture.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every command the simulator received, up to a later one that proves the
    // earlier ones were read.
    QStringList recordOf(SimProcess &sim)
    {
        // The barrier goes through a separate one-port run against this simulator alone, so it
        // cannot come from a fleet run still in progress.
        const CliRun barrier = runCliPatiently(sim, {QStringLiteral("send"), QStringLiteral(":U04#")});
        EXPECT_EQ(barrier.exitCode, 0) << barrier.err.toStdString();
        // The returned record ends with this barrier, so each call adds one entry; callers
        // comparing records take their starting size from an earlier recordOf call, which already
        // counts its own barrier.
        EXPECT_TRUE(pumpUntil([&] { return sim.record().endsWith(QStringLiteral(":U04#")); }));
        return sim.record();
    }

    // Owns the simulators; each one's index matches the serial it was started with.
    std::vector<std::unique_ptr<SimProcess>> m_sims;
    // Holds every file a test writes: configurations, reports and single-port reference saves.
    QTemporaryDir m_dir;
};

TEST_F(Bench, SaveOnFourPortsWritesEachUnitTheFileASinglePortSaveWrites)
{
    // Four units, so two come in through --port and two through --ports.
    const QStringList serials {
        QStringLiteral("A-101"), QStringLiteral("B-202"), QStringLiteral("C-303"), QStringLiteral("D-404")};
    start(serials);
    const QString report = path(QStringLiteral("report.json"));
    // {serial} in the file name gives each unit its own file, e.g. u-A-101.cfg for the first.
    const CliRun run
        = cli({QStringLiteral("save"), path(QStringLiteral("u-{serial}.cfg")), QStringLiteral("--report"), report});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QJsonArray entries = reportOf(report);
    ASSERT_EQ(entries.size(), 4) << contentsOf(report).toStdString();
    // For each unit a single-port save to the same single.cfg is the reference; it is overwritten
    // each round and compared byte for byte with that unit's fleet file.
    for (qsizetype i = 0; i < serials.size(); ++i) {
        const QString fleetFile = path(QStringLiteral("u-%1.cfg").arg(serials[i]));
        const CliRun single = runCliPatiently(*m_sims[std::size_t(i)], {QStringLiteral("save"), path("single.cfg")});
        ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();
        const QByteArray expected = contentsOf(path(QStringLiteral("single.cfg")));
        // Without this, a failed reference save and a missing fleet file would both read as empty
        // and compare equal.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(contentsOf(fleetFile), expected) << serials[i].toStdString();

        // The entry is found by port; "files" must list exactly the one file written for this unit
        // and "seconds" must be above zero.
        const QJsonObject entry = entryFor(entries, m_sims[std::size_t(i)]->ptyPath());
        EXPECT_EQ(entry.value(QStringLiteral("exit")).toInt(-1), 0);
        EXPECT_EQ(entry.value(QStringLiteral("serial")).toString(), serials[i]);
        EXPECT_EQ(entry.value(QStringLiteral("product")).toString(), QStringLiteral("KALVENOR 500"));
        EXPECT_EQ(entry.value(QStringLiteral("firmware")).toString(), QStringLiteral("1.23"));
        EXPECT_EQ(entry.value(QStringLiteral("command")).toString(), QStringLiteral("save"));
        EXPECT_EQ(entry.value(QStringLiteral("files")).toArray(), QJsonArray {fleetFile});
        EXPECT_GT(entry.value(QStringLiteral("seconds")).toDouble(), 0.0);
    }
    // Exactly four matching files: no unit wrote under another name or twice.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("u-*.cfg")}).size(), 4);
}

TEST_F(Bench, SilentUnitFailsAloneAndTheReportNamesItsPort)
{
    const QStringList serials {QStringLiteral("A-1"), QStringLiteral("B-2"), QStringLiteral("C-3"),
        QStringLiteral("D-4"), QStringLiteral("E-5")};
    // Given only to the third unit (index 2); the other four run without faults.
    const QStringList silent {QStringLiteral("--silent-from"), QStringLiteral("1")};
    start(serials, {{}, {}, silent, {}, {}});
    // Long enough for four busy ports on a loaded machine, short enough for
    // the silent one to be given up on in seconds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KALVENOR_TEST_REPLY_TIMEOUT_TICKS"), QStringLiteral("25"));
    const QString report = path(QStringLiteral("report.csv"));
    const CliRun run = cli(
        {QStringLiteral("save"), path(QStringLiteral("{port}.cfg")), QStringLiteral("--report"), report}, environment);
    ASSERT_TRUE(run.finished);
    // The whole run ends with 3, the code the silent unit's report row carries, while the other
    // four rows show 0.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();

    const QString silentPort = m_sims[2]->ptyPath();
    // Rows are separated by CRLF; six rows are the header plus one per unit.
    QStringList lines = QString::fromUtf8(contentsOf(report)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << contentsOf(report).toStdString();
    EXPECT_EQ(lines.takeFirst(),
        QStringLiteral("port,serial,product,firmware,firmware_after,command,exit,seconds,files,message"));
    for (qsizetype i = 0; i < serials.size(); ++i) {
        const QString port = m_sims[std::size_t(i)]->ptyPath();
        // {port} is filled with the last path component of the unit's pseudo-terminal path.
        const QString file = path(QFileInfo(port).fileName() + QStringLiteral(".cfg"));
        // Selects the rows holding this port followed by a comma; there must be exactly one.
        const QStringList fields = lines.filter(port + QLatin1Char(','));
        ASSERT_EQ(fields.size(), 1) << port.toStdString();
        // A plain comma split: only the first columns are read by index (1 serial, 6 exit, 8
        // files, 9 message), and at least ten are required.
        const QStringList columns = fields.first().split(QLatin1Char(','));
        ASSERT_GE(columns.size(), 10);
        if (port == silentPort) {
            EXPECT_EQ(columns[6], QStringLiteral("3"));
            EXPECT_TRUE(columns[1].isEmpty()) << "a silent unit has no serial";
            EXPECT_TRUE(columns[8].isEmpty()) << "nothing was written";
            EXPECT_TRUE(columns[9].contains(QStringLiteral("did not answer"))) << fields.first().toStdString();
            EXPECT_FALSE(QFile::exists(file));
        } else {
            EXPECT_EQ(columns[1], serials[i]);
            EXPECT_EQ(columns[6], QStringLiteral("0")) << fields.first().toStdString();
            EXPECT_EQ(columns[8], file);
            // Each saved file starts with the format line and its CR.
            EXPECT_EQ(contentsOf(file).left(14), QByteArray("#CFG_Format=1\r"));
        }
    }
    // Every error line names its port.
    for (const QString &line : run.errLines()) {
        if (line.contains(QStringLiteral("kalvenor-cli: "))) {
            EXPECT_TRUE(line.startsWith(silentPort + QStringLiteral(": kalvenor-cli: "))) << line.toStdString();
        }
    }
}

TEST_F(Bench, LoadGivesEachUnitItsOwnFile)
{
    const QStringList serials {QStringLiteral("A-11"), QStringLiteral("B-22"), QStringLiteral("C-33")};
    start(serials);
    // Each unit's own save, with register 66 (hex) set to a value of its own.
    QStringList values;
    for (qsizetype i = 0; i < serials.size(); ++i) {
        const QString file = path(QStringLiteral("u-%1.cfg").arg(serials[i]));
        const CliRun saved = runCliPatiently(*m_sims[std::size_t(i)], {QStringLiteral("save"), file});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        QStringList lines = QString::fromLatin1(contentsOf(file)).split(QStringLiteral("\r\n"));
        // The first line of a saved file comes before the register lines, so register 0x66 (102)
        // is list entry 103; it starts with "R 102 " or "N 102 ".
        ASSERT_TRUE(lines[1 + 0x66].startsWith(QStringLiteral("R 102 ")) || lines[1 + 0x66].startsWith("N 102 "))
            << lines[1 + 0x66].toStdString();
        // One eight-digit value per unit: 11111111 for i = 0, 22222222 for i = 1, 33333333 for i =
        // 2.
        values << QStringLiteral("%1%1%1%1").arg(0x11 * (i + 1), 2, 16, QLatin1Char('0')).toUpper();
        // Keeps the first two space-separated fields, e.g. "R 102", and replaces the rest with the
        // unit's value.
        lines[1 + 0x66] = lines[1 + 0x66].section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ') + values.last();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Joined with the CRLF separators it was split on, so only entry 103 differs from the
        // saved file.
        out.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    // Record sizes before the load, each taken through recordOf so the barrier it adds is already
    // counted.
    std::vector<qsizetype> before;
    for (const auto &sim : m_sims)
        before.push_back(recordOf(*sim).size());

    const QString report = path(QStringLiteral("load.json"));
    const CliRun run
        = cli({QStringLiteral("load"), path(QStringLiteral("u-{serial}.cfg")), QStringLiteral("--report"), report});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    for (qsizetype i = 0; i < serials.size(); ++i) {
        // Only what the load sent, plus the new barrier.
        const QStringList record = recordOf(*m_sims[std::size_t(i)]).mid(before[std::size_t(i)]);
        // Exactly one write to register 66, carrying this unit's own value, shows each unit got
        // its own file and no other's.
        const QStringList writes66 = record.filter(QStringLiteral(":W66"));
        EXPECT_EQ(writes66, QStringList {QStringLiteral(":W66%1#").arg(values[i])}) << serials[i].toStdString();
        EXPECT_TRUE(record.contains(QStringLiteral(":SU#")));
        // The report lists each unit's own file, looked up by port.
        const QJsonObject entry = entryFor(reportOf(report), m_sims[std::size_t(i)]->ptyPath());
        EXPECT_EQ(entry.value(QStringLiteral("files")).toArray(),
            QJsonArray {path(QStringLiteral("u-%1.cfg").arg(serials[i]))});
    }
}

TEST_F(Bench, TwoUnitsWithOneSerialDoNotOverwriteEachOthersFile)
{
    // Both simulators report the same serial, so {serial} maps both to u-A-7.cfg.
    start({QStringLiteral("A-7"), QStringLiteral("A-7")});
    const CliRun run = cli({QStringLiteral("save"), path(QStringLiteral("u-{serial}.cfg"))});
    ASSERT_TRUE(run.finished);
    // The run ends with 2 although one unit's save went through.
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // One unit saved, the other refused (its line, then the summary's).
    EXPECT_EQ(
        run.errLines().filter(QStringLiteral(": kalvenor-cli: ")).filter(QStringLiteral("is saved from")).size(), 1)
        << run.err.toStdString();
    // The file that was kept is still a save that starts with the format line.
    EXPECT_EQ(contentsOf(path(QStringLiteral("u-A-7.cfg"))).left(13), QByteArray("#CFG_Format=1"));
}

TEST_F(Bench, IdentifyPrefixesEveryLineWithItsPortAndEndsWithASummary)
{
    start({QStringLiteral("A-1"), QStringLiteral("B-2")});
    const CliRun run = cli({QStringLiteral("identify")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList out = run.outLines();
    // Five identify lines per unit, each with its port prefix, ten in all.
    ASSERT_EQ(out.size(), 10) << run.out.toStdString();
    for (qsizetype i = 0; i < 2; ++i) {
        const QString prefix = m_sims[std::size_t(i)]->ptyPath() + QStringLiteral(": ");
        // filter matches anywhere in a line; the trailing ": " keeps a path that is a prefix of
        // another port's path from matching that port's lines.
        const QStringList mine = out.filter(prefix);
        ASSERT_EQ(mine.size(), 5);
        EXPECT_TRUE(mine.contains(prefix + QStringLiteral("S/N: ") + (i == 0 ? "A-1" : "B-2")))
            << mine.join('\n').toStdString();
    }
    const QStringList err = run.errLines();
    // Standard error holds only the summary: a header row starting with PORT and one row per unit.
    ASSERT_EQ(err.size(), 3) << run.err.toStdString();
    EXPECT_TRUE(err[0].startsWith(QStringLiteral("PORT")));
    // The first unit's row starts with its port and shows its serial and "ok" as space-separated
    // words.
    EXPECT_TRUE(err[1].startsWith(m_sims[0]->ptyPath()) && err[1].contains(QStringLiteral(" A-1 "))
        && err[1].contains(QStringLiteral(" ok ")))
        << err[1].toStdString();
}

// ---------------------------------------------------------------------------
// Refused before any port is opened.

struct RefusedCase
{
    // Becomes the test name suffix through the generator below, so each must be unique and a valid
    // identifier.
    const char *name;
    // The full command line.
    QStringList arguments;
    // The expected message without the "kalvenor-cli: " prefix.
    QString error;
};

class FleetUsage : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(FleetUsage, ExitsTwoWithOneLine)
{
    // Runs without any simulator: each case must be refused from its arguments alone.
    const CliRun run = runCli(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    // Exactly one line on standard error, with no port prefix.
    EXPECT_EQ(run.errLines(), QStringList {QStringLiteral("kalvenor-cli: ") + GetParam().error});
}

// Two ports, so the rules that hold only on several ports apply.
const QStringList kTwo {QStringLiteral("--ports"), QStringLiteral("/nonexistent/a,/nonexistent/b")};

const RefusedCase kRefused[] = {
    {"WatchOnTwoPorts", kTwo + QStringList {QStringLiteral("watch")},
        QStringLiteral("watch runs on one port at a time")},
    {"UnknownPlaceholder", kTwo + QStringList {QStringLiteral("save"), QStringLiteral("u-{serail}.cfg")},
        QStringLiteral("unknown placeholder {serail} in u-{serail}.cfg: {serial}, {port} and {product} are filled in")},
    {"ReportOfOtherType", kTwo + QStringList {QStringLiteral("identify"), QStringLiteral("--report"), "r.txt"},
        QStringLiteral("the report r.txt must end in .json or .csv")},
    {"PortTwice",
        {QStringLiteral("--port"), QStringLiteral("/nonexistent/a"), QStringLiteral("--ports"),
            QStringLiteral("/nonexistent/b,/nonexistent/a"), QStringLiteral("identify")},
        QStringLiteral("port /nonexistent/a is given twice")},
    {"AllPortsAndPort",
        {QStringLiteral("--all-ports"), QStringLiteral("--port"), QStringLiteral("/nonexistent/a"),
            QStringLiteral("identify")},
        QStringLiteral("--all-ports and --port/--ports exclude each other")},
    {"OneLogForTwoPorts", kTwo + QStringList {QStringLiteral("--log"), "t.txt", QStringLiteral("identify")},
        QStringLiteral("--log on several ports needs {port} in the file name (and no {serial} or {product}: the log "
                       "starts before the controller is read)")},
    {"CalibrateWithoutYes", kTwo + QStringList {QStringLiteral("co2"), QStringLiteral("calibrate")},
        QStringLiteral("co2 calibrate on several ports asks nothing: give --yes")},
};

// Each case's name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Fleet, FleetUsage, ::testing::ValuesIn(kRefused),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST(FleetPorts, PortThatCannotBeOpenedFailsAloneWithExitFour)
{
    // One real simulator beside a path that cannot be opened.
    SimProcess sim({QStringLiteral("--serial"), QStringLiteral("A-1")});
    ASSERT_FALSE(sim.ptyPath().isEmpty()) << sim.startError().toStdString();
    const CliRun run = runCliIn(patientCliEnvironment(),
        {QStringLiteral("--ports"), sim.ptyPath() + QStringLiteral(",/nonexistent/ttyUSB9"),
            QStringLiteral("identify")});
    // 4 is the run's exit when a port cannot be opened; the working unit still prints its five
    // lines, each prefixed with its port.
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_EQ(run.outLines().filter(sim.ptyPath() + QStringLiteral(": ")).size(), 5) << run.out.toStdString();
    // The open failure is reported on the failing port's own prefixed line.
    EXPECT_TRUE(run.err.contains(QStringLiteral("/nonexistent/ttyUSB9: kalvenor-cli: cannot open port")))
        << run.err.toStdString();
}

} // namespace
