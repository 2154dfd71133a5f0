/*
 * Tests the settings store in three layers. initext reads and rewrites one key of an INI-style
 * section on raw bytes, and is checked with tables of input and expected output, plus a check that
 * every other line survives a write. Persist wraps these rules around a real file: it creates the
 * file on read, refuses values that would break the format, and leaves the old file whole when a
 * write fails. datapaths chooses between the program's folder and the user config folder, and the
 * tests steer that choice through XDG_CONFIG_HOME.
 */
#include "app/datapaths.h"
#include "app/initext.h"
#include "app/persist.h"
#include "support/casename.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

// Converts to std::string so that gtest prints the text itself when a comparison fails.
std::string Str(const QByteArray &bytes)
{
    return bytes.toStdString();
}

std::string Str(const QString &text)
{
    return text.toStdString();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // The marker text keeps an unreadable file distinct from an empty one in comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ---- Writer rules, on text -------------------------------------------------

struct WriteCase
{
    const char *name;
    const char *before;
    const char *key;
    const char *value;
    const char *after;
};

// Write rules: the section header matches ignoring case; a missing key goes right after the
// header; a missing section is appended after a blank line; the output always uses CR LF, ends
// every line with it and collapses runs of blank lines.
const WriteCase kWriteCases[] = {
    {"missing file gets section and key", "", "PORT", "COM3", "[default]\r\nPORT=COM3\r\n"},
    {"replaces only that line", "[default]\r\nPORT=COM1\r\nLANG_DLL=\r\n\r\n[other]\r\nPORT=X\r\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nLANG_DLL=\r\n\r\n[other]\r\nPORT=X\r\n"},
    {"missing key becomes first key of the section", "[default]\r\nPORT=COM3\r\n", "LANG_DLL", "",
        "[default]\r\nLANG_DLL=\r\nPORT=COM3\r\n"},
    {"key matched ignoring case, written with caller's case", "[default]\r\nport=com1\r\nA=1\r\n", "Port", "COM3",
        "[default]\r\nPort=COM3\r\nA=1\r\n"},
    {"header [Default] is found", "[Default]\r\nPORT=COM1\r\n", "PORT", "COM3", "[Default]\r\nPORT=COM3\r\n"},
    {"key in another section only: section appended", "[other]\r\nPORT=X\r\n", "PORT", "COM3",
        "[other]\r\nPORT=X\r\n\r\n[default]\r\nPORT=COM3\r\n"},
    {"key of a later section is not the section's key", "[default]\r\nA=1\r\n[other]\r\nPORT=X\r\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nA=1\r\n[other]\r\nPORT=X\r\n"},
    {"section in the middle", "[first]\r\nA=1\r\n\r\n[default]\r\nPORT=COM1\r\n\r\n[last]\r\nB=2\r\n", "PORT", "COM3",
        "[first]\r\nA=1\r\n\r\n[default]\r\nPORT=COM3\r\n\r\n[last]\r\nB=2\r\n"},
    {"blank line runs collapse, edges trimmed", "\r\n\r\n[default]\r\nA=1\r\n\r\n\r\n\r\nB=2\r\n\r\n\r\n", "PORT",
        "COM3", "[default]\r\nPORT=COM3\r\nA=1\r\n\r\nB=2\r\n"},
    {"spaces around = are not the key: a second line", "[default]\r\nPORT = COM1\r\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nPORT = COM1\r\n"},
    {"longer key with the same start is another key", "[default]\r\nPORTX=1\r\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nPORTX=1\r\n"},
    {"header with trailing text is not the section", "[default]x\r\nPORT=COM1\r\n", "PORT", "COM3",
        "[default]x\r\nPORT=COM1\r\n\r\n[default]\r\nPORT=COM3\r\n"},
    {"first of two key lines replaced", "[default]\r\nPORT=A\r\nPORT=B\r\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nPORT=B\r\n"},
    {"tab at the end of the last value is kept", "[default]\r\nPORT=COM1\r\nA=x\t", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nA=x\t\r\n"},
    {"line of a tab before the section is kept", "\t\r\n[default]\r\nPORT=COM1\r\n", "PORT", "COM3",
        "\t\r\n[default]\r\nPORT=COM3\r\n"},
    {"LF-only lines are brought to CR LF", "[default]\nPORT=COM1\nA=1\n", "PORT", "COM3",
        "[default]\r\nPORT=COM3\r\nA=1\r\n"},
    {"last line without a line break", "[default]\r\nPORT=COM1", "PORT", "COM3", "[default]\r\nPORT=COM3\r\n"},
    {"header alone without a line break", "[default]", "PORT", "COM3", "[default]\r\nPORT=COM3\r\n"},
};

class IniWrite : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(IniWrite, RewritesTheText)
{
    const WriteCase &c = GetParam();
    // The section is passed with its brackets, the same way the header appears in the text.
    const QByteArray out = initext::WriteValue(
        QByteArray(c.before), QString::fromLatin1(c.key), QString::fromLatin1(c.value), QStringLiteral("[default]"));
    EXPECT_EQ(Str(out), std::string(c.after));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWrite, ::testing::ValuesIn(kWriteCases), ByCaseName());

// The lines of a settings text as the reader splits them, empty ones left out.
QList<QByteArray> NonEmptyLines(QByteArray text)
{
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QByteArray WithNul(const char *before, const char *after)
{
    // A QByteArray built from a char pointer stops at the first NUL, so the NUL byte is added on
    // its own.
    return QByteArray(before) + QByteArray(1, '\0') + QByteArray(after);
}

struct KeepCase
{
    const char *name;
    QByteArray before;
    const char *key;
};

class IniWriteKeepsOtherLines : public ::testing::TestWithParam<KeepCase>
{
};

// Writing one key changes that key's line (or adds it) and nothing else: a
// value ending in a control character is still that value afterwards.
TEST_P(IniWriteKeepsOtherLines, EveryOtherLineByteForByte)
{
    const KeepCase &c = GetParam();
    const QString key = QString::fromLatin1(c.key);
    const QByteArray out = initext::WriteValue(c.before, key, QStringLiteral("NEW"), QStringLiteral("[default]"));

    QList<QByteArray> after = NonEmptyLines(out);
    const QByteArray keyLine = c.key + QByteArray("=NEW");
    // Exactly one "KEY=NEW" line must result, whether the key line was replaced or added.
    ASSERT_EQ(after.count(keyLine), 1) << Str(out);
    after.removeOne(keyLine);
    QList<QByteArray> before = NonEmptyLines(c.before);
    // Old lines of the key are dropped using the reader's own test, "key=" at the start of the
    // line ignoring case. What remains must equal every other line in order.
    before.removeIf(
        [&](const QByteArray &line) { return line.toLower().startsWith(QByteArray(c.key).toLower() + '='); });
    EXPECT_EQ(after, before) << Str(out);
    // Reading the result back must return the new value, which proves that none of the odd lines
    // hid the key.
    EXPECT_EQ(initext::ReadValue(out, key, QStringLiteral("[default]")), QStringLiteral("NEW"));
}

const KeepCase kKeepCases[] = {
    {"NUL ending the last line", WithNul("[default]\r\nPORT=COM1\r\nLANG_DLL=de", ""), "PORT"},
    {"tab and NUL ending a middle line", WithNul("[default]\r\nA=1\t", "\r\nPORT=COM1\r\n"), "PORT"},
    {"CR LF then a NUL line at the end", WithNul("[default]\r\nPORT=COM1\r\n", ""), "PORT"},
    {"bytes above 127 and trailing spaces", "[default]\r\nNAME=M\xfcller  \r\nPORT=COM1\r\n", "PORT"},
    {"key added before control-character lines", "[default]\r\n\x01=\x02\r\n\x1b[0m\r\n", "LANG_DLL"},
    {"other section after the key", "[default]\r\nPORT=1\r\n[other]\r\nX=\t\r\n", "PORT"},
};

INSTANTIATE_TEST_SUITE_P(Rules, IniWriteKeepsOtherLines, ::testing::ValuesIn(kKeepCases), ByCaseName());

// ---- Reader rules, on text -------------------------------------------------

struct ReadCase
{
    const char *name;
    const char *text;
    const char *section;
    const char *key;
    const char *value;
};

// Read rules: "key=" must start the line, and the key matches ignoring case. The value is returned
// as it stands. The first match wins. Any line holding '[' counts as a header, so "PORT=[x]" ends
// the section and the PORT line after it is not found.
const ReadCase kReadCases[] = {
    {"key ignores case, value keeps it", "[default]\r\nPORT=CoM3\r\n", "[default]", "port", "CoM3"},
    {"header [Default] is found", "[Default]\r\nPORT=COM3\r\n", "[default]", "PORT", "COM3"},
    {"key in another section is not found", "[other]\r\nPORT=COM3\r\n", "[default]", "PORT", ""},
    {"next header closes the section", "[default]\r\nA=1\r\n[other]\r\nPORT=COM3\r\n", "[default]", "PORT", ""},
    {"section opened again later", "[default]\r\n[other]\r\nPORT=X\r\n[default]\r\nPORT=COM3\r\n", "[default]", "PORT",
        "COM3"},
    {"spaces around = do not match", "[default]\r\nPORT = COM3\r\n", "[default]", "PORT", ""},
    {"key must start the line", "[default]\r\n PORT=COM3\r\n", "[default]", "PORT", ""},
    {"first match wins", "[default]\r\nPORT=A\r\nPORT=B\r\n", "[default]", "PORT", "A"},
    {"value is not trimmed", "[default]\r\nPORT= COM3 \r\n", "[default]", "PORT", " COM3 "},
    {"value may hold =", "[default]\r\nK=a=b\r\n", "[default]", "K", "a=b"},
    {"a line with [ is never a key line", "[default]\r\nPORT=[x]\r\nPORT=COM3\r\n", "[default]", "PORT", ""},
    {"header with a trailing blank is not the section", "[default] \r\nPORT=COM3\r\n", "[default]", "PORT", ""},
    {"empty value reads as empty", "[default]\r\nLANG_DLL=\r\n", "[default]", "LANG_DLL", ""},
    {"profile section of a profile file", "[profile_0]\r\nname=A\r\n[Profile_1]\r\nNAME=Room Unit\r\n", "[profile_1]",
        "name", "Room Unit"},
    {"LF-only lines", "[default]\nPORT=COM3\n", "[default]", "PORT", "COM3"},
    {"UTF-8 value",
        "[default]\r\nvendorname=Gr\xc3\xb6\xc3\x9f"
        "e\r\n",
        "[default]", "VendorName",
        "Gr\xc3\xb6\xc3\x9f"
        "e"},
};

class IniRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(IniRead, FindsTheValue)
{
    const ReadCase &c = GetParam();
    const QString value
        = initext::ReadValue(QByteArray(c.text), QString::fromUtf8(c.key), QString::fromUtf8(c.section));
    EXPECT_EQ(Str(value), std::string(c.value));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniRead, ::testing::ValuesIn(kReadCases), ByCaseName());

// ---- The settings file -----------------------------------------------------

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Defaults to the settings file name that datapaths places beside the program.
    QString path(const QString &name = QStringLiteral("kalvenor-config.ini")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, ReadingAMissingFileCreatesItEmpty)
{
    // Reading a file that does not exist returns empty and creates the file with zero bytes.
    EXPECT_EQ(Str(Persist::ReadIniValueEx(QStringLiteral("PORT"), QStringLiteral("[default]"), path())), "");
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
}

TEST_F(SettingsFile, ReadingLowerCasesTheCallersKey)
{
    writeFile(path(), "[default]\r\nPORT=COM7\r\n");
    // ReadIniValueEx takes the key by reference and leaves it lower-cased.
    QString key = QStringLiteral("PORT");
    EXPECT_EQ(Str(Persist::ReadIniValueEx(key, QStringLiteral("[default]"), path())), "COM7");
    EXPECT_EQ(Str(key), "port");
}

TEST_F(SettingsFile, ObjectUsesTheDefaultSection)
{
    const Persist store(path());
    EXPECT_EQ(store.GetIniPath(), m_dir.path());
    EXPECT_EQ(store.SettingsFilePath(), path());

    ASSERT_TRUE(store.WriteIniValue(QStringLiteral("PORT"), QStringLiteral("/dev/ttyUSB0")));
    // LANG_DLL is added as the first key after the header, and PORT is then replaced where it
    // stands, which gives the order checked below.
    ASSERT_TRUE(store.WriteIniValue(QStringLiteral("LANG_DLL"), QString()));
    ASSERT_TRUE(store.WriteIniValue(QStringLiteral("PORT"), QStringLiteral("/dev/ttyUSB1")));
    EXPECT_EQ(Str(ReadAll(path())), "[default]\r\nLANG_DLL=\r\nPORT=/dev/ttyUSB1\r\n");

    QString key = QStringLiteral("Port");
    EXPECT_EQ(Str(store.ReadIniValue(key)), "/dev/ttyUSB1");
    EXPECT_EQ(Str(key), "port");
    EXPECT_EQ(Str(store.ReadIniValue(QStringLiteral("CALIBRATION"))), "");
}

TEST_F(SettingsFile, LineBreakInAValueIsRefused)
{
    writeFile(path(), "[default]\r\nPORT=COM1\r\n");
    QString error;
    EXPECT_FALSE(Persist::WriteIniValueEx(
        QStringLiteral("PORT"), QStringLiteral("COM3\r\n[default]"), QStringLiteral("[default]"), path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Str(ReadAll(path())), "[default]\r\nPORT=COM1\r\n");
}

TEST_F(SettingsFile, BracketInAValueIsRefused)
{
    // The reader takes any line with a '[' for a section header, so such a
    // line would hide itself and every key after it in the section (the
    // unlock keys among them).
    writeFile(path(), "[default]\r\nPORT=COM1\r\nADVANCED=code\r\n");
    QString error;
    EXPECT_FALSE(Persist::WriteIniValueEx(
        QStringLiteral("PORT"), QStringLiteral("/dev/port[1]"), QStringLiteral("[default]"), path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Str(Persist::ReadIniValueEx(QStringLiteral("ADVANCED"), QStringLiteral("[default]"), path())), "code");
    EXPECT_EQ(Str(ReadAll(path())), "[default]\r\nPORT=COM1\r\nADVANCED=code\r\n");
}

TEST_F(SettingsFile, UnwritableLocationIsReportedAndReadsEmpty)
{
    // A regular file where the folder should be: fails for root as well.
    writeFile(path(QStringLiteral("notafolder")), "x");
    const QString inside = path(QStringLiteral("notafolder/kalvenor-config.ini"));
    QString error;
    EXPECT_FALSE(Persist::WriteIniValueEx(
        QStringLiteral("PORT"), QStringLiteral("COM3"), QStringLiteral("[default]"), inside, &error));
    // The error text names the path that failed.
    EXPECT_TRUE(error.contains(inside)) << Str(error);
    EXPECT_EQ(Str(Persist::ReadIniValueEx(QStringLiteral("PORT"), QStringLiteral("[default]"), inside)), "");
}

// A file-size limit makes the write fail part-way, like a full disk, even
// for root. The old settings must survive whole and no temporary file stay.
TEST_F(SettingsFile, FailedWriteLeavesTheOldFileIntact)
{
    // The old file is 46 bytes and the new text is over 200 bytes, so a 32-byte size limit cuts
    // the new write short.
    const QByteArray old = "[default]\r\nPORT=COM1\r\nLANG_DLL=RedezaZida_de\r\n";
    writeFile(path(), old);

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when the limit is crossed; ignoring it turns that into a
    // failed write.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    QString error;
    const bool ok = Persist::WriteIniValueEx(
        QStringLiteral("PORT"), QString(200, QLatin1Char('x')), QStringLiteral("[default]"), path(), &error);

    // The limit and the handler are restored before any EXPECT, so later tests run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Str(ReadAll(path())), Str(old));
    // Only the settings file remains in the folder, so no temporary file from the failed write was
    // left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("kalvenor-config.ini")});
}

// ---- Where the file lives --------------------------------------------------

class SettingsLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(m_config.isValid());
        m_savedXdg = qgetenv("XDG_CONFIG_HOME");
        // Whether the variable was set is kept apart from its value, so TearDown can tell an unset
        // variable from an empty one.
        m_hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // Points the user config folder at a temporary folder for every test in this group.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_hadXdg)
            qputenv("XDG_CONFIG_HOME", m_savedXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QByteArray m_savedXdg;
    bool m_hadXdg = false;
};

TEST_F(SettingsLocation, BesideTheProgramWhenItsFolderIsWritable)
{
    EXPECT_EQ(
        datapaths::SettingsLocation(m_program.path()).own, m_program.filePath(QStringLiteral("kalvenor-config.ini")));
    // With a program name ending in .exe, the result is still the same kalvenor-config.ini beside
    // the program.
    EXPECT_EQ(datapaths::SettingsLocation(m_program.path(), QStringLiteral("kalvenor-config.exe")).own,
        m_program.filePath(QStringLiteral("kalvenor-config.ini")));
}

TEST_F(SettingsLocation, UserConfigFolderOtherwise)
{
    // Root may write any folder, so an unusable program folder stands in for
    // a read-only one: one that does not exist, and a regular file.
    const QString missing = m_program.filePath(QStringLiteral("gone"));
    const QString file = m_program.filePath(QStringLiteral("plain"));
    writeFile(file, "x");
    const QString expected = m_config.filePath(QStringLiteral("kalvenor-config.ini"));
    EXPECT_EQ(datapaths::SettingsLocation(missing).own, expected);
    EXPECT_EQ(datapaths::SettingsLocation(file).own, expected);
}

TEST_F(SettingsLocation, ConfigFolderFallsBackToHomeConfig)
{
    EXPECT_EQ(datapaths::UserConfigDir(), m_config.path());
    // XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder falls back to
    // ~/.config.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(datapaths::UserConfigDir(), QDir::homePath() + QStringLiteral("/.config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(datapaths::UserConfigDir(), QDir::homePath() + QStringLiteral("/.config"));
}

TEST_F(SettingsLocation, MissingConfigFolderIsCreatedOnFirstUse)
{
    // Neither level of this folder exists yet.
    qputenv("XDG_CONFIG_HOME", m_config.filePath(QStringLiteral("new/sub")).toUtf8());
    // The program folder is missing, so the settings path falls back to the user config folder,
    // and the first write creates its missing folders.
    const Persist store(datapaths::SettingsLocation(m_program.filePath(QStringLiteral("gone"))).own);
    ASSERT_TRUE(store.WriteIniValue(QStringLiteral("PORT"), QStringLiteral("COM3")));
    EXPECT_EQ(
        Str(ReadAll(m_config.filePath(QStringLiteral("new/sub/kalvenor-config.ini")))), "[default]\r\nPORT=COM3\r\n");
}

} // namespace
