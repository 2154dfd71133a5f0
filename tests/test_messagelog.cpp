/*
 * Tests MessageLog and Progress. MessageLog keeps a 500-character screen buffer and can copy each
 * line to a traffic or data log file; the tests check the open, close and write-failure paths for
 * that file. Progress is checked for how SetProgress clamps or clears the caller's fraction, what
 * the bar shows, and the percent label it builds for each mode.
 */
#include "link/messagelog.h"
#include "link/progress.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MessageLog, ScreenKeepsTheNewest500Characters)
{
    MessageLog log;
    // Each line is "[Tx] :Rnn#" (10 characters) plus CR LF, so 12 characters. The 100 lines give
    // 1200 characters, and only the last 500 stay, so the oldest kept line is cut part-way.
    for (int i = 0; i < 100; ++i)
        log.AddLog(QStringLiteral("[Tx] :R%1#").arg(i, 2, 10, QChar('0')));
    EXPECT_EQ(log.text().size(), 500);
    EXPECT_TRUE(log.text().endsWith(QLatin1String("[Tx] :R99#\r\n")));
}

TEST(MessageLog, FileGetsExactlyTheScreenLines)
{
    QTemporaryDir dir;
    MessageLog log;
    const QString path = dir.filePath("traffic.txt");
    ASSERT_TRUE(log.openTrafficLog(path).isEmpty());
    // Comms logging is turned on before the two lines that the file is expected to hold.
    log.setLogComs(true);
    log.AddLog(QStringLiteral("[Tx] :R01#"));
    log.AddLog(QStringLiteral("[Rx] !R0101000000#"));
    // After the close, the R02 line still reaches the screen but not the file, so the file holds
    // exactly two CR LF lines.
    log.closeLogFile();
    log.AddLog(QStringLiteral("[Tx] :R02#"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Tx] :R01#\r\n[Rx] !R0101000000#\r\n"));
}

TEST(MessageLog, DataLogStartsWithItsHeader)
{
    QTemporaryDir dir;
    MessageLog log;
    const QString path = dir.filePath("data.txt");
    ASSERT_TRUE(log.openDataLog(path).isEmpty());
    log.closeLogFile();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opening a data log writes this header line at once, even with no data lines after it.
    EXPECT_EQ(f.readAll(), QByteArray("timestamp CO2 Temp Hum Lux RI1 RI2 SP DIs\r\n"));
}

TEST(MessageLog, UnwritableFileIsReported)
{
    QTemporaryDir dir;
    MessageLog log;
    // The missing parent folders are not created: the open returns an error text and leaves no
    // file attached.
    const QString error = log.openTrafficLog(dir.filePath("missing/folder/traffic.txt"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(log.hasLogFile());
}

TEST(MessageLog, FailedWriteIsReportedOnceAndStopsFileLogging)
{
    // /dev/full opens without error but fails every write, which gives a write failure on demand.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    MessageLog log;
    int errors = 0;
    QObject::connect(&log, &MessageLog::fileError, [&] { ++errors; });
    ASSERT_TRUE(log.openTrafficLog(QStringLiteral("/dev/full")).isEmpty());
    log.setLogComs(true);
    log.AddLog(QStringLiteral("[Tx] :R01#"));
    log.AddLog(QStringLiteral("[Tx] :R02#"));
    // The first failed write closes the file, so the second line raises no second fileError and
    // still reaches the screen.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(log.hasLogFile());
    EXPECT_TRUE(log.text().endsWith(QLatin1String("[Tx] :R02#\r\n")));
}

TEST(Progress, FractionsModesAndLabels)
{
    // Fields are the input fraction, the mode, the caller's variable after the call, the bar
    // fraction, and the label. For example, 1.7 is clamped to 1 in both the caller and the bar,
    // 0.666 shows as "67%", and mode 2 sets the caller's 0.4 to 0.
    const struct { double in; int16_t mode; double callerAfter; double bar; const char *label; } cases[] = {
        {0, 0, 0, 0, "0%"},       {0.5, 0, 0.5, 0.5, "50%"}, {1.7, 0, 1, 1, "100%"},
        {0.666, 0, 0.666, 0.666, "67%"}, {0.4, 2, 0, 0, "0%"}, {0.3, 1, 0.3, 0.3, "30%"},
    };
    for (const auto &c : cases) {
        Progress p;
        double fraction = c.in;
        int16_t mode = c.mode;
        // Both arguments are passed as variables because SetProgress writes its clamped or cleared
        // value back into the caller's fraction.
        p.SetProgress(fraction, mode);
        EXPECT_DOUBLE_EQ(fraction, c.callerAfter) << c.in;
        EXPECT_DOUBLE_EQ(p.barFraction(), c.bar) << c.in;
        EXPECT_EQ(p.label(), QLatin1String(c.label)) << c.in;
        EXPECT_EQ(p.mode(), c.mode);
    }
}
