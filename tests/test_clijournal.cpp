/*
 * Runs kalvenor-cli save, load and restore against two simulators with different serial numbers,
 * then reads the job journal back through the CLI's journal command. The fixture points
 * XDG_DATA_HOME at a temporary folder in SetUp and restores the old value in TearDown, so each
 * journal is written under that folder, where a test can read, truncate and rewrite it. jsonLines
 * turns each line of a --json listing into an object. The tests then compare fields such as job,
 * serial, port, outcome and the SHA-256 of each file the entry names.
 */
#include "support/simprocess.h"
#include "support/testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// kalvenor-cli against two simulated controllers with their own serial
// numbers, journaling into a data folder of the test's own.
class CliJournal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_unit.ptyPath().isEmpty()) << m_unit.startError().toStdString();
        ASSERT_FALSE(m_other.ptyPath().isEmpty()) << m_other.startError().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // The old value is kept so TearDown can put it back for the tests that follow.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // The CLI runs as a child process and is expected to journal under this folder, as
        // journalPath() below assumes.
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_oldDataHome); }

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QString journalPath() const
    {
        return m_dir.filePath(QStringLiteral("data/Kalvenor/kalvenor-config/journal.jsonl"));
    }

    // Each output line is parsed on its own; a line that is not a JSON object gives an empty
    // object, which then fails the field checks.
    static QList<QJsonObject> jsonLines(const CliRun &run)
    {
        QList<QJsonObject> objects;
        for (const QString &line : run.outLines())
            objects << QJsonDocument::fromJson(line.toUtf8()).object();
        return objects;
    }

    // Each simulator gets its own serial, so journal entries can be told apart by serial.
    SimProcess m_unit {{QStringLiteral("--serial"), QStringLiteral("A-291")}};
    SimProcess m_other {{QStringLiteral("--serial"), QStringLiteral("B-7")}};
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
};

TEST_F(CliJournal, ListsASaveALoadAndARestoreOfAUnitWithItsFileAndHashAndNothingOfAnother)
{
    const CliRun save = runCliPatiently(m_unit, {QStringLiteral("save"), path("unit.cfg")});
    ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();
    const CliRun load = runCliPatiently(m_unit, {QStringLiteral("load"), path("unit.cfg")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    const CliRun restore
        = runCliPatiently(m_unit, {QStringLiteral("restore"), path("unit.cfg"), QStringLiteral("--yes")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    const CliRun other = runCliPatiently(m_other, {QStringLiteral("save"), path("other.cfg")});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();

    ASSERT_TRUE(QFile::exists(journalPath())) << "the journal is kept beside the shared backups folder";
    // The hash is taken after all three jobs, so one value matching every entry also shows that
    // load and restore left the file as saved.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(fileContents(path("unit.cfg")), QCryptographicHash::Sha256).toHex());

    // --serial A-291 keeps the unit's three jobs; the other controller's save must not appear.
    const CliRun listed = runCli(
        {QStringLiteral("journal"), QStringLiteral("--serial"), QStringLiteral("A-291"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.err.isEmpty()) << listed.err.toStdString();
    const QList<QJsonObject> entries = jsonLines(listed);
    ASSERT_EQ(entries.size(), 3) << listed.out.toStdString();
    const char *jobs[] = {"save", "load", "restore"};
    // Entries come in the order the jobs ran: save, load, restore.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject &entry = entries[i];
        EXPECT_EQ(entry.value("job").toString(), QLatin1String(jobs[i]));
        EXPECT_EQ(entry.value("serial").toString(), QStringLiteral("A-291"));
        EXPECT_EQ(entry.value("port").toString(), m_unit.ptyPath());
        EXPECT_EQ(entry.value("program").toString(), QStringLiteral("kalvenor-cli"));
        EXPECT_EQ(entry.value("outcome").toString(), QStringLiteral("ok"));
        EXPECT_TRUE(entry.value("time").toString().contains(QLatin1Char('T')));
        const QJsonObject file = entry.value("files").toArray().at(0).toObject();
        EXPECT_EQ(file.value("path").toString(), path("unit.cfg"));
        EXPECT_EQ(file.value("sha256").toString(), hash);
    }
    // The load wrote the configuration registers and the controller
    // confirmed them; a save writes none.
    EXPECT_TRUE(entries[0].value("registers").toArray().isEmpty());
    // The load is expected to list more than 100 confirmed registers.
    EXPECT_GT(entries[1].value("registers").toArray().size(), 100);

    const CliRun table = runCli({QStringLiteral("journal")});
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    ASSERT_EQ(table.outLines().size(), 5) << table.out.toStdString(); // header and four jobs
    // The other controller's save ran last, so it is the last table row.
    EXPECT_TRUE(table.outLines()[4].contains(QStringLiteral("B-7")));

    const CliRun none = runCli(
        {QStringLiteral("journal"), QStringLiteral("--serial"), QStringLiteral("C-1"), QStringLiteral("--json")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();

    // A --since date after every entry leaves nothing to list, still with exit 0.
    const CliRun later = runCli(
        {QStringLiteral("journal"), QStringLiteral("--since"), QStringLiteral("2999-01-01"), QStringLiteral("--json")});
    EXPECT_EQ(later.exitCode, 0);
    EXPECT_TRUE(later.out.isEmpty()) << later.out.toStdString();
}

TEST_F(CliJournal, TruncatedLastLineIsSkippedWithAWarning)
{
    const CliRun save = runCliPatiently(m_unit, {QStringLiteral("save"), path("unit.cfg")});
    ASSERT_EQ(save.exitCode, 0) << save.err.toStdString();
    const CliRun again = runCliPatiently(m_unit, {QStringLiteral("save"), path("again.cfg")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // Two saves give two journal lines; cutting the last 30 bytes damages the second line.
    const QByteArray whole = fileContents(journalPath());
    writeFile(journalPath(), whole.left(whole.size() - 30));

    const CliRun listed = runCli({QStringLiteral("journal"), QStringLiteral("--json")});
    EXPECT_EQ(listed.exitCode, 0);
    const QList<QJsonObject> entries = jsonLines(listed);
    ASSERT_EQ(entries.size(), 1) << listed.out.toStdString();
    EXPECT_EQ(entries[0].value("files").toArray().at(0).toObject().value("path").toString(), path("unit.cfg"));
    // Exactly one warning line for the damaged line, while the intact first entry is still listed.
    ASSERT_EQ(listed.errLines().size(), 1) << listed.err.toStdString();
    EXPECT_TRUE(listed.err.contains(QStringLiteral("line 2 of the journal is damaged"))) << listed.err.toStdString();
}

// Several ports in one process: each controller's job is its own line, with
// its own port, serial and file.
TEST_F(CliJournal, EachPortOfARunOnSeveralPortsJournalsItsOwnLine)
{
    // Two --port options in one run; {serial} in the file name is filled per controller, giving
    // u-A-291.cfg and u-B-7.cfg.
    const CliRun run = runCli({QStringLiteral("--port"), m_unit.ptyPath(), QStringLiteral("--port"), m_other.ptyPath(),
        QStringLiteral("save"), path("u-{serial}.cfg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const CliRun listed = runCli({QStringLiteral("journal"), QStringLiteral("--json")});
    const QList<QJsonObject> entries = jsonLines(listed);
    ASSERT_EQ(entries.size(), 2) << listed.out.toStdString();
    // The entries are keyed by serial, so the checks do not depend on the order the two jobs were
    // journaled.
    QMap<QString, QJsonObject> bySerial;
    for (const QJsonObject &entry : entries)
        bySerial.insert(entry.value("serial").toString(), entry);
    // QMap keeps its keys sorted, so both serials appear in this fixed order.
    ASSERT_EQ(bySerial.keys(), (QStringList {"A-291", "B-7"}));
    // Pairs each serial with its simulator so the port recorded in each entry can be checked.
    const struct
    {
        const char *serial;
        const SimProcess &sim;
    } units[] = {{"A-291", m_unit}, {"B-7", m_other}};
    for (const auto &unit : units) {
        const QJsonObject &entry = bySerial[QLatin1String(unit.serial)];
        const QString file = path("u-") + QLatin1String(unit.serial) + QStringLiteral(".cfg");
        EXPECT_EQ(entry.value("port").toString(), unit.sim.ptyPath());
        EXPECT_EQ(entry.value("outcome").toString(), QStringLiteral("ok"));
        const QJsonObject saved = entry.value("files").toArray().at(0).toObject();
        EXPECT_EQ(saved.value("path").toString(), file);
        EXPECT_EQ(saved.value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(fileContents(file), QCryptographicHash::Sha256).toHex()));
    }
}
