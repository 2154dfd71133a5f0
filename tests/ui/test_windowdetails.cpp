/*
 * Checks the main window's trend chart, menus and smaller dialogs against the simulated controller
 * through the shared window fixture. Most tests open the window and start sensor polling on page 5
 * so the chart's buffer fills. They then drive widgets found by object name and pump the event
 * loop until the link or chart reaches the awaited state. Exports and saves go through the
 * scripted dialogs into the fixture's temporary folder, and any message box they raise is recorded
 * rather than shown.
 */
#include "files/backupfiles.h"
#include "support/windowfixture.h"
#include "ui/commsframe.h"
#include "ui/diagnosticsframe.h"
#include "ui/pagearea.h"
#include "ui/trendchart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QValueAxis>

// The trend chart, the menus and the small things around the pages, on the
// window against the simulated controller.

class WindowDetailsTest : public WindowFixture
{
protected:
    TrendChart *trend() const { return window->pages()->diagnosticsFrame()->trend(); }

    // Polls the sensors until the chart holds a few passes.
    void pollSensors()
    {
        // Waits for the page's own reads to finish before ticking the poll box, then waits until
        // series 0 holds three passes.
        clickTab(5);
        ASSERT_TRUE(waitIdle());
        child<QCheckBox>(QStringLiteral("CheckPollTemps"))->click();
        ASSERT_TRUE(pumpUntil([this] { return trend()->buffer().size(0) >= 3; }));
    }
};

// --- the trend chart --------------------------------------------------------

TEST_F(WindowDetailsTest, TrendSeriesHaveNineColoursAndTheAxesOfTheirUnits)
{
    open();
    pollSensors();
    // The analog series fills only when A2D polling runs as well; every series is then shown so
    // each has a drawn line to inspect.
    child<QCheckBox>(QStringLiteral("CheckPollA2D"))->click();
    for (int s = 0; s < trendscale::kSeriesCount; ++s)
        child<QCheckBox>(QStringLiteral("TrendShow_%1").arg(s))->setChecked(true);
    ASSERT_TRUE(pumpUntil([this] { return trend()->buffer().size(TrendChart::kAnalogSeries) >= 2; }));
    ASSERT_TRUE(pumpUntil([this] { return !trend()->drawnLines(TrendChart::kAnalogSeries).isEmpty(); }));

    QSet<QRgb> colours;
    for (int s = 0; s < trendscale::kSeriesCount; ++s) {
        const QList<QLineSeries *> lines = trend()->drawnLines(s);
        ASSERT_FALSE(lines.isEmpty()) << s;
        // Only each series' first line is sampled; the set of colours reaches the series count
        // only if no two series share one.
        colours.insert(lines.first()->pen().color().rgb());
        QValueAxis *axis = trend()->axisOf(trendscale::kSeriesUnits[s]);
        EXPECT_TRUE(lines.first()->attachedAxes().contains(axis)) << "series " << s << " on another axis";
    }
    EXPECT_EQ(colours.size(), trendscale::kSeriesCount) << "two series share a colour";
    EXPECT_EQ(trend()->axisOf(trendscale::Unit::Celsius)->alignment(), Qt::AlignLeft);
    EXPECT_EQ(trend()->axisOf(trendscale::Unit::Humidity)->alignment(), Qt::AlignRight);

    // The temperatures lie within their axis, whose ends are whole steps.
    QValueAxis *celsius = trend()->axisOf(trendscale::Unit::Celsius);
    // Step between ticks: with min 10, max 40 and 4 ticks it is 10, and both ends are whole
    // multiples of it, so std::remainder gives 0 for each.
    const double step = (celsius->max() - celsius->min()) / (celsius->tickCount() - 1);
    EXPECT_NEAR(std::remainder(celsius->min(), step), 0, 1e-9) << celsius->min();
    EXPECT_NEAR(std::remainder(celsius->max(), step), 0, 1e-9) << celsius->max();
    // The first three series are checked as the temperatures: every point of every drawn piece
    // must lie between the Celsius axis' ends.
    for (int s : {0, 1, 2}) {
        for (QLineSeries *line : trend()->drawnLines(s)) {
            for (const QPointF &p : line->points()) {
                EXPECT_GE(p.y(), celsius->min());
                EXPECT_LE(p.y(), celsius->max());
            }
        }
    }
}

TEST_F(WindowDetailsTest, StoppedPollsBreakTheLineAndAnotherPortClearsTheTrend)
{
    open();
    pollSensors();
    auto *poll = child<QCheckBox>(QStringLiteral("CheckPollTemps"));
    // Stopping the poll and waiting for the link to go quiet fixes the buffer's count before
    // polling starts again.
    poll->click(); // stop
    ASSERT_TRUE(pumpUntil([this] { return !session->link.isRunning(); }));
    const int before = trend()->buffer().size(0);
    poll->click(); // again
    ASSERT_TRUE(pumpUntil([&] { return trend()->buffer().size(0) >= before + 2; }));
    // After two new passes, series 0 must be drawn as two separate lines, split at the stop.
    ASSERT_TRUE(pumpUntil([this] { return trend()->drawnLines(0).size() == 2; })) << "the pause is bridged by a line";

    // Choosing another port has to empty the buffer at once, with no event pumping in between.
    session->selectPort(QStringLiteral("/dev/ttyUSB7")); // an adapter of its own
    EXPECT_EQ(trend()->buffer().size(0), 0) << "the old controller's values stay";
}

TEST_F(WindowDetailsTest, AnotherUnitOnTheLineClearsTheTrend)
{
    open();
    pollSensors();
    SimOptions second = simOptions;
    // Same simulator options with only the serial number changed, so the line now answers as
    // another unit.
    second.serialNumber = 0x4B0004D3;
    sim->swapController(second);
    // Reloading page 5 reads the serial number again, and the differing number has to empty the
    // trend.
    child<QPushButton>(QStringLiteral("Command5"))->click(); // the page again, serial number included
    ASSERT_TRUE(pumpUntil([this] { return trend()->buffer().size(0) == 0; }));
}

TEST_F(WindowDetailsTest, TrendWindowFitsTheDataAndExportsWhatIsShown)
{
    open();
    pollSensors();
    // A few seconds of data select the shortest of the three window lengths, 60 s, at combo index
    // 0.
    EXPECT_EQ(trend()->windowMs(), 60 * 1000) << "a few seconds of data fill the shortest window";
    auto *window = child<QComboBox>(QStringLiteral("TrendWindow"));
    EXPECT_EQ(window->currentIndex(), 0);
    EXPECT_EQ(window->count(), 3);
    trend()->setWindowMs(10 * 60 * 1000);
    EXPECT_EQ(trend()->windowMs(), 10 * 60 * 1000);

    // Stopping the poll keeps the buffer size fixed while the exported rows are compared with it.
    child<QCheckBox>(QStringLiteral("CheckPollTemps"))->click(); // stopped, so the rows can be counted
    ASSERT_TRUE(pumpUntil([this] { return !session->link.isRunning(); }));
    child<QCheckBox>(QStringLiteral("TrendShow_1"))->setChecked(false); // ChipcapT not shown
    const QString csvPath = dir.filePath(QStringLiteral("trend.csv"));
    dialogs.saveAnswer = csvPath;
    child<QPushButton>(QStringLiteral("TrendExportCsv"))->click();
    // Reads the file back, or nothing if it can't be opened, and splits it into non-empty lines.
    const QStringList lines = QString::fromUtf8([&] {
        QFile f(csvPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    // With TrendShow_1 cleared, the header holds the time and the four series still shown, so each
    // row has four commas.
    EXPECT_EQ(lines[0], QStringLiteral("time,AmbientT,NTC_Comp,ChipcapH,HUM_RAW")) << "the series shown";
    EXPECT_EQ(lines.size() - 1, trend()->buffer().size(0)) << "one row per pass";
    EXPECT_EQ(lines[1].count(QLatin1Char(',')), 4);

    const QString pngPath = dir.filePath(QStringLiteral("trend.png"));
    dialogs.saveAnswer = pngPath;
    child<QPushButton>(QStringLiteral("TrendExportPng"))->click();
    const QImage image(pngPath);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    EXPECT_TRUE(dialogs.messages.empty());

    // A path inside a folder that doesn't exist makes the CSV export fail, which must raise
    // exactly one message box titled with the session's text for that id.
    dialogs.saveAnswer = dir.filePath(QStringLiteral("no-such-folder/trend.csv"));
    child<QPushButton>(QStringLiteral("TrendExportCsv"))->click();
    ASSERT_EQ(dialogs.messages.size(), 1u) << "a failed export is said";
    EXPECT_EQ(dialogs.messages[0].title, session->text(101));
}

// --- menus, pages and dialogs ---------------------------------------------------

TEST_F(WindowDetailsTest, QuitIsTheLastFileItemAndClosesTheWindow)
{
    open();
    const QList<QAction *> items = window->menu().file->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last(), window->menu().quit);
    EXPECT_EQ(window->menu().quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    window->menu().quit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(session->link.isPortOpen()) << "quitting is closing: the port is closed";
}

TEST_F(WindowDetailsTest, AlarmsDisplayCommsPageShowsTheCommsFrame)
{
    open();
    auto *comms = child<CommsFrame>(QStringLiteral("FrameComms"));
    ASSERT_TRUE(comms->isVisible()) << "the simulated controller has a field bus";
    clickTab(1); // shows tab 2
    clickTab(2);
    ASSERT_TRUE(pumpUntil([this] { return session->nav.ActiveTab == 2 && session->link.isIdle(); }));
    // Tab 2's display frame must then contain the comms frame, and the address field shows the low
    // byte of register 0x21.
    QWidget *page = window->pages()->frame(PageView::FrameDisplay);
    EXPECT_TRUE(comms->isVisible());
    EXPECT_TRUE(page->isAncestorOf(comms));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("TextAddress"))->text(),
        QString::number(session->link.tables.RTable[0x21] & 0xFF));
    // On tab 3 the comms frame is still visible, but it has moved out of the display page.
    clickTab(3);
    ASSERT_TRUE(pumpUntil([this] { return session->nav.ActiveTab == 3 && session->link.isIdle(); }));
    EXPECT_TRUE(comms->isVisible()) << "back on the device page";
    EXPECT_FALSE(page->isAncestorOf(comms));
}

TEST_F(WindowDetailsTest, SaveSuggestsTheSerialNumberAndTheDate)
{
    open();
    // The scripted save dialog returns this path and records the file name the window suggested.
    dialogs.saveAnswer = dir.filePath(QStringLiteral("unit.cfg"));
    window->menu().save->trigger();
    ASSERT_TRUE(pumpUntil([this] { return QFile::exists(dialogs.saveAnswer); }));
    ASSERT_EQ(dialogs.suggestedNames.size(), 1);
    // Suggested name: the unit's serial text, an underscore, today's date as yyyy-MM-dd and the
    // .cfg extension.
    EXPECT_EQ(dialogs.suggestedNames[0],
        QStringLiteral("K-1234_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral(".cfg"));
}

TEST_F(WindowDetailsTest, ChoosingALanguageKeepsTheWindowSize)
{
    open();
    // A size unlike the default, so a relayout after the language change would show; each switch
    // returns to tab 3 once the link is idle.
    window->resize(1400, 900);
    window->menu().lang2->trigger();
    ASSERT_TRUE(pumpUntil([this] { return session->nav.ActiveTab == 3 && session->link.isIdle(); }));
    EXPECT_EQ(window->size(), QSize(1400, 900));
    window->menu().lang1->trigger();
    ASSERT_TRUE(pumpUntil([this] { return session->nav.ActiveTab == 3 && session->link.isIdle(); }));
    EXPECT_EQ(window->size(), QSize(1400, 900));
}

TEST_F(WindowDetailsTest, LowLevelFlashCommandFieldHasTheWindowsWidth)
{
    open();
    window->menu().samba->trigger();
    QWidget *form = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (form = window->findChild<QWidget *>(QStringLiteral("Form4"))) && form->isVisible(); }));
    auto *command = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    ASSERT_NE(command, nullptr);
    // The command field must span the form's width less its layout's left and right margins.
    const int margins = form->layout()->contentsMargins().left() + form->layout()->contentsMargins().right();
    EXPECT_EQ(command->width(), form->width() - margins);
    form->close();
}

// The boxes before the wizards carry the application's title, as every box.
TEST_F(WindowDetailsTest, WarningsBeforeTheWizardsCarryTheApplicationsTitle)
{
    open();
    // Answering No to each warning keeps the wizards closed, so only the two questions are
    // recorded and their titles compared.
    dialogs.questionAnswer = false;
    for (QAction *item : {window->menu().profileChange, window->menu().fwupdate})
        item->trigger();
    ASSERT_EQ(dialogs.questions.size(), 2u);
    for (const ScriptedDialogs::Shown &box : dialogs.questions)
        EXPECT_EQ(box.title, QStringLiteral("Touchscreen Configuration Tool")) << box.text.toStdString();
}
