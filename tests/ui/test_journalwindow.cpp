/*
 * Checks the journal window against a journal file written in SetUp: four entries for two serials,
 * then a truncated line appended by hand. The window is built from the path, the serial of the
 * connected unit (or none) and the scripted dialogs. The tests read its table, warning label,
 * serial filter and CSV export.
 */
#include "files/journal.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/journalwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only the serial, the job and the minute of a fixed time vary between entries, so time order
// follows the minute argument: K-2 firmware at minute 4 is the newest.
JournalEntry entry(const QString &serial, const QString &job, int minute)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 13), QTime(9, minute), Qt::OffsetFromUTC, 3600);
    e.program = QStringLiteral("kalvenor-config");
    e.port = QStringLiteral("ttyUSB0");
    e.serial = serial;
    e.job = job;
    return e;
}

} // namespace

// Tools > Journal on a journal of two controllers whose last line a crash
// cut short.
class JournalWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const Journal journal(path());
        for (const JournalEntry &e : {entry(QStringLiteral("K-1"), QStringLiteral("save"), 1),
                 entry(QStringLiteral("K-2"), QStringLiteral("load"), 2),
                 entry(QStringLiteral("K-1"), QStringLiteral("profile"), 3),
                 entry(QStringLiteral("K-2"), QStringLiteral("firmware"), 4)})
            ASSERT_EQ(journal.append(e), QString());
        writeFile(path(), fileContents(path()) + R"({"time":"2026-12-13T09:05:00+01:00","job":"sa)");
    }

    QString path() const { return dir.filePath(QStringLiteral("journal.jsonl")); }

    QStringList rows(const JournalWindow &window) const
    {
        const auto *table = window.findChild<QTableWidget *>(QStringLiteral("journalTable"));
        QStringList shown;
        for (int row = 0; table && row < table->rowCount(); ++row)
            shown << table->item(row, 3)->text() + QLatin1Char(' ') + table->item(row, 6)->text();
        return shown;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
};

TEST_F(JournalWindowTest, ConnectedUnitComesFirstAndTheDamagedLineIsNamed)
{
    JournalWindow window(path(), QStringLiteral("K-2"), dialogs);
    // With K-2 connected, its entries come first and each serial's entries run newest first; with
    // no unit, all entries run newest first.
    EXPECT_EQ(rows(window), (QStringList {"K-2 firmware", "K-2 load", "K-1 profile", "K-1 save"}));
    const auto *warnings = window.findChild<QLabel *>(QStringLiteral("journalWarnings"));
    ASSERT_NE(warnings, nullptr);
    EXPECT_TRUE(warnings->text().startsWith(QStringLiteral("line 5 "))) << warnings->text().toStdString();

    JournalWindow noUnit(path(), QString(), dialogs);
    EXPECT_EQ(rows(noUnit), (QStringList {"K-2 firmware", "K-1 profile", "K-2 load", "K-1 save"}));
}

TEST_F(JournalWindowTest, FilterBySerialAndExportTheRowsShown)
{
    JournalWindow window(path(), QStringLiteral("K-2"), dialogs);
    // The filter matches without regard to case, so k-1 finds K-1.
    window.findChild<QLineEdit *>(QStringLiteral("serialFilter"))->setText(QStringLiteral("k-1"));
    EXPECT_EQ(rows(window), (QStringList {"K-1 profile", "K-1 save"}));

    dialogs.saveAnswer = dir.filePath(QStringLiteral("k1.csv"));
    window.findChild<QPushButton *>(QStringLiteral("exportCsv"))->click();
    EXPECT_TRUE(dialogs.messages.empty());
    const QList<QByteArray> lines = fileContents(dialogs.saveAnswer).split('\n');
    ASSERT_EQ(lines.size(), 4); // header, two rows, and the empty rest after the last line break
    EXPECT_TRUE(lines[0].startsWith("Time,Program,Port,Serial,"));
    EXPECT_TRUE(lines[1].contains(",K-1,") && lines[1].contains(",profile,"));
    EXPECT_TRUE(lines[2].contains(",K-1,") && lines[2].contains(",save,"));

    window.findChild<QLineEdit *>(QStringLiteral("serialFilter"))->setText(QStringLiteral("K-9"));
    EXPECT_TRUE(rows(window).isEmpty());
    // When the filter leaves no rows, export is disabled.
    EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("exportCsv"))->isEnabled());
}

TEST_F(JournalWindowTest, ExportThatCannotBeWrittenSaysWhy)
{
    JournalWindow window(path(), QString(), dialogs);
    dialogs.saveAnswer = dir.filePath(QStringLiteral("no-such-folder/out.csv"));
    // The folder does not exist, so the write fails and exactly one message names the target.
    window.exportCsv();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("The journal could not be exported to ")));
}
