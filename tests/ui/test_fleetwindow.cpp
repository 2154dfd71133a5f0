// Tools > Fleet against simulated controllers on pseudo-terminals: the same
// runner as kalvenor-cli's several ports, shown row by row.

#include "support/eventpump.h"
#include "support/qtprint.h"
#include "support/scripteddialogs.h"
#include "support/simprocess.h"
#include "ui/fleetwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

class FleetWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replies from the simulators can stall on a busy machine; nothing
        // here is about time-outs except the silent unit, which never answers.
        qputenv("KALVENOR_TEST_REPLY_TIMEOUT_TICKS", "25");
        // Every test writes its files into m_dir, so an invalid directory stops the test at once.
        ASSERT_TRUE(m_dir.isValid());
    }
    // The variable is unset so the shortened reply time-out does not carry over into later tests
    // in the same process.
    void TearDown() override { qunsetenv("KALVENOR_TEST_REPLY_TIMEOUT_TICKS"); }

    // A window over these controllers (each given its serial and options)
    // and one more port that stays unchecked.
    void open(const QList<QStringList> &controllers)
    {
        QList<PortEntry> ports;
        for (const QStringList &options : controllers) {
            // Each simulator runs as its own process on a pseudo-terminal. An empty path means it
            // did not start, and the test stops with the reason it gave.
            m_sims.push_back(std::make_unique<SimProcess>(options));
            ASSERT_FALSE(m_sims.back()->ptyPath().isEmpty()) << m_sims.back()->startError().toStdString();
            ports.append({m_sims.back()->ptyPath(), QStringLiteral("simulated"), true});
        }
        // A final port that is not checked, so every run must leave that row untouched.
        ports.append({QStringLiteral("/nonexistent/ttyS0"), QString(), false});
        m_window = std::make_unique<FleetWindow>(ports, QString(), m_dialogs);
    }

    void choose(FleetWindow::Job job, const QString &path)
    {
        QComboBox *box = m_window->jobBox();
        // The job is selected by its item data, so the order of entries in the box does not
        // matter.
        box->setCurrentIndex(box->findData(job));
        m_window->pathEdit()->setText(path);
    }

    bool runToEnd()
    {
        bool ended = false;
        // The connection is made before the click so the finish signal is caught; pumpUntil runs
        // the event loop for up to 120 seconds.
        QObject::connect(m_window.get(), &FleetWindow::runFinished, [&] { ended = true; });
        m_window->startButton()->click();
        return pumpUntil([&] { return ended; }, 120s);
    }

    QString cell(int row, int column) const { return m_window->table()->item(row, column)->text(); }
    int progress(int row) const
    {
        // The progress column holds a progress bar set as a cell widget, not item text.
        return static_cast<QProgressBar *>(m_window->table()->cellWidget(row, FleetWindow::Progress))->value();
    }

    ScriptedDialogs m_dialogs;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimProcess>> m_sims;
    std::unique_ptr<FleetWindow> m_window;
};

TEST_F(FleetWindowTest, SaveByFolderWritesOneFilePerSerialAndTheReportNamesThem)
{
    open({{QStringLiteral("--serial"), QStringLiteral("A-31")},
        {QStringLiteral("--serial"), QStringLiteral("B-32"), QStringLiteral("--product-name"),
            QStringLiteral("QAD70")}});
    // Row 2 is the extra port added by open, after the two simulators.
    EXPECT_EQ(m_window->table()->item(2, FleetWindow::Check)->checkState(), Qt::Unchecked)
        << "a built-in port is not checked";
    // Saving by serial into a folder writes one file per controller, named after its serial.
    choose(FleetWindow::SaveBySerial, m_dir.path());
    ASSERT_TRUE(runToEnd());

    const struct
    {
        const char *serial;
        const char *product;
    } expected[] = {{"A-31", "KALVENOR 500"}, {"B-32", "KALVENOR 700"}};
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(cell(row, FleetWindow::Serial), QLatin1String(expected[row].serial));
        EXPECT_EQ(cell(row, FleetWindow::Product), QLatin1String(expected[row].product));
        EXPECT_EQ(cell(row, FleetWindow::FirmwareVersion), QStringLiteral("1.23"));
        EXPECT_EQ(cell(row, FleetWindow::Outcome), QStringLiteral("ok"));
        EXPECT_EQ(progress(row), 100);
        QFile file(m_dir.filePath(QStringLiteral("%1.cfg").arg(QLatin1String(expected[row].serial))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Each saved file begins with the format header line.
        EXPECT_TRUE(file.readAll().startsWith("#CFG_Format=1\r\n"));
    }
    EXPECT_TRUE(cell(2, FleetWindow::Serial).isEmpty()) << "the unchecked port was left alone";
    EXPECT_EQ(progress(2), 0);

    // The report goes wherever the scripted save dialog points; it holds one entry per checked
    // controller, two here, each naming the files written.
    m_dialogs.saveAnswer = m_dir.filePath(QStringLiteral("report.json"));
    ASSERT_TRUE(m_window->reportButton()->isEnabled());
    m_window->reportButton()->click();
    QFile report(m_dialogs.saveAnswer);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(report.readAll()).array();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject().value("serial").toString(), QStringLiteral("B-32"));
    EXPECT_EQ(entries[1].toObject().value("files").toArray(), QJsonArray {m_dir.filePath(QStringLiteral("B-32.cfg"))});
}

TEST_F(FleetWindowTest, SilentControllerFailsInItsRowAndTheOthersGoOn)
{
    open({{QStringLiteral("--serial"), QStringLiteral("A-1")},
        {QStringLiteral("--serial"), QStringLiteral("B-2"), QStringLiteral("--silent-from"), QStringLiteral("1")}});
    choose(FleetWindow::Identify, QString());
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(cell(0, FleetWindow::Serial), QStringLiteral("A-1"));
    EXPECT_EQ(cell(0, FleetWindow::Outcome), QStringLiteral("ok"));
    EXPECT_TRUE(cell(1, FleetWindow::Serial).isEmpty());
    EXPECT_TRUE(cell(1, FleetWindow::Outcome).contains(QStringLiteral("did not answer")))
        << cell(1, FleetWindow::Outcome).toStdString();
    // Start is enabled again after the run, so the failed row did not leave the window stuck
    // running.
    EXPECT_TRUE(m_window->startButton()->isEnabled());
}

TEST_F(FleetWindowTest, ALoadThatIsNotConfirmedSendsNothing)
{
    open({{QStringLiteral("--serial"), QStringLiteral("A-1")}});
    choose(FleetWindow::LoadOneFile, m_dir.filePath(QStringLiteral("any.cfg")));
    m_dialogs.questionAnswer = false;
    // start returns false when the load is not confirmed, and no run begins.
    EXPECT_FALSE(m_window->start());
    ASSERT_EQ(m_dialogs.questions.size(), 1u);
    // The question defaults to No.
    EXPECT_FALSE(m_dialogs.questions[0].defaultYes);
    EXPECT_FALSE(m_window->running());
    // A short pump gives any stray write time to reach the simulator, whose record must stay
    // empty.
    pumpFor(300ms);
    EXPECT_TRUE(m_sims[0]->record().isEmpty());
}

} // namespace
