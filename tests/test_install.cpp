// The programs as a user gets them: installed into a temporary prefix with
// `cmake --install`, started from another folder, and packed by CPack.

#include "support/eventpump.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// Every file an installation holds, below the prefix.
const QStringList kInstalledFiles = {
    QStringLiteral("bin/kalvenor-cli"),
    QStringLiteral("bin/kalvenor-config"),
    QStringLiteral("bin/kalvenor-sim"),
    QStringLiteral("share/applications/org.kalvenor.Config.desktop"),
    QStringLiteral("share/icons/hicolor/128x128/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/16x16/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/24x24/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/256x256/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/32x32/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/48x48/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/64x64/apps/org.kalvenor.Config.png"),
    QStringLiteral("share/icons/hicolor/scalable/apps/org.kalvenor.Config.svg"),
    QStringLiteral("share/kalvenor/RedezaZida_de.lang"),
    QStringLiteral("share/kalvenor/RedezaZida_en.lang"),
    QStringLiteral("share/kalvenor/kalvenor-vendor.ini"),
    QStringLiteral("share/metainfo/org.kalvenor.Config.metainfo.xml"),
};

// The result of one run of an external program, both streams decoded as UTF-8.
struct ProgramRun
{
    int exitCode = -1; // -1: did not start, crashed or was stopped
    QString out;
    QString err;
};

// Runs a program to its end, waiting up to 300000 ms (five minutes). If it cannot start or does
// not finish in time, waitForFinished returns false: the process is killed, err holds the QProcess
// error text and exitCode stays -1. A crash keeps the output but also leaves exitCode at -1. An
// empty workDir leaves QProcess in the current directory.
ProgramRun runProgram(const QString &program, const QStringList &arguments, const QString &workDir = {},
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(env);
    process.start();
    ProgramRun result;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not end: ") + process.errorString();
        return result;
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Lists every file below root, hidden ones included, as relative paths without directories. The
// sort is QString's case-sensitive one, so capitals come first: kInstalledFiles must keep that
// order, e.g. RedezaZida_de.lang before kalvenor-vendor.ini.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// One installation for the whole program: installing is the slow part, and
// no test changes what was installed (each removes what it adds).
class Installed : public ::testing::Test
{
protected:
    // Installs once for the suite with cmake --install into a fresh temporary prefix; the result
    // is kept rather than asserted here, so each test reports a failed install on its own through
    // SetUp.
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        s_install = runProgram(QStringLiteral(KALVENOR_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(KALVENOR_BUILD_DIR), QStringLiteral("--prefix"),
                s_prefix->path()});
    }
    // Removes the prefix and everything installed into it.
    static void TearDownTestSuite() { s_prefix.reset(); }

    void SetUp() override
    {
        // A failed installation stops each test here, with cmake's error text.
        ASSERT_EQ(s_install.exitCode, 0) << s_install.err.toStdString();
        ASSERT_TRUE(m_work.isValid());
        // Per-test folders: the working folder the programs start in, and the three XDG locations
        // used by environment().
        for (const char *dir : {"work", "config", "data-home", "data-dirs"})
            ASSERT_TRUE(QDir().mkpath(m_work.filePath(QString::fromLatin1(dir))));
    }
    // The prepared settings file beside the installed program is the one file a test may add to
    // the shared prefix; removing it leaves the installation as it was for the next test.
    void TearDown() override { QFile::remove(prefixed(QStringLiteral("bin/kalvenor-config.ini"))); }

    static QString prefixed(const QString &relative) { return s_prefix->filePath(relative); }
    QString workPath(const char *relative) const { return m_work.filePath(QString::fromLatin1(relative)); }
    // Where the programs are expected to keep the user's settings, under the test's own
    // XDG_CONFIG_HOME.
    QString ownSettings() const { return workPath("config/kalvenor-config.ini"); }
    // Settings prepared beside the installed program.
    QString preparedSettings() const { return prefixed(QStringLiteral("bin/kalvenor-config.ini")); }

    // Empty XDG folders of the test's own: whatever an installed package or
    // the user's home holds must not stand in for the prefix's files.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), workPath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), workPath("data-home"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), workPath("data-dirs"));
        // A fixed C.UTF-8 locale, so the expected English text and number formats do not depend on
        // the machine's language.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    // Shared by every test of the suite; inline statics need no definition outside the class.
    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline ProgramRun s_install;
    // New for each test, so nothing a test writes reaches the next one.
    QTemporaryDir m_work;
};

TEST_F(Installed, HoldsTheProgramsDataAndDesktopFilesAndNothingElse)
{
    // The installed tree must equal the list exactly: no file missing and none extra.
    EXPECT_EQ(filesBelow(s_prefix->path()), kInstalledFiles);
    for (const char *program : {"bin/kalvenor-cli", "bin/kalvenor-config", "bin/kalvenor-sim"})
        EXPECT_TRUE(QFileInfo(prefixed(QString::fromLatin1(program))).isExecutable()) << program;
}

TEST_F(Installed, DesktopEntryStartsTheWindowWithTheAppIcon)
{
    const QString entry = prefixed(QStringLiteral("share/applications/org.kalvenor.Config.desktop"));
    // desktop-file-validate must pass and print nothing at all, not even hints.
    const ProgramRun validate = runProgram(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validate.exitCode, 0) << validate.err.toStdString();
    EXPECT_EQ(validate.out + validate.err, QString()) << "no warnings or hints either";

    // Checked as whole lines, so a key with extra values does not pass.
    const QStringList lines = QString::fromUtf8(fileContents(entry)).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=kalvenor-config")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=org.kalvenor.Config")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Categories=Development;Electronics;")));
}

TEST_F(Installed, MetainfoValidatesAndLaunchesTheDesktopEntry)
{
    const QString metainfo = prefixed(QStringLiteral("share/metainfo/org.kalvenor.Config.metainfo.xml"));
    // appstreamcli validates strictly and without network access.
    const ProgramRun validate = runProgram(QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"), metainfo});
    EXPECT_EQ(validate.exitCode, 0) << (validate.out + validate.err).toStdString();

    const QString text = QString::fromUtf8(fileContents(metainfo));
    EXPECT_TRUE(text.contains(QStringLiteral("<id>org.kalvenor.Config</id>")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<launchable type=\"desktop-id\">org.kalvenor.Config.desktop</launchable>")));
    // The release entry must name version 3.0.1, the same version the Debian package test expects.
    EXPECT_TRUE(text.contains(QStringLiteral("<release version=\"3.0.1\"")));
}

// ---- The installed command-line tool -----------------------------------------

struct CliCase
{
    // The test name suffix.
    const char *name;
    QStringList arguments;
    const char *ownSettings; // nullptr: none
    const char *preparedSettings; // beside the installed program; nullptr: none
};

void PrintTo(const CliCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstalledCli : public Installed, public ::testing::WithParamInterface<CliCase>
{
};

TEST_P(InstalledCli, IdentifiesTheSimulatedControllerFromAnotherFolder)
{
    const CliCase &c = GetParam();
    // Settings files are written before the run; a nullptr case leaves that location without a
    // file.
    if (c.ownSettings)
        writeFile(ownSettings(), c.ownSettings);
    if (c.preparedSettings)
        writeFile(preparedSettings(), c.preparedSettings);

    const ProgramRun cli
        = runProgram(prefixed(QStringLiteral("bin/kalvenor-cli")), c.arguments, workPath("work"), environment());
    ASSERT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    QStringList lines = cli.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << cli.out.toStdString();
    // Four groups of eight upper-case hex digits joined by hyphens; only the ID's form is checked.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Unique ID: [0-9A-F]{8}(-[0-9A-F]{8}){3}$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1),
        (QStringList {QStringLiteral("Firmware Version: 1.23"), QStringLiteral("Product Type: KALVENOR 500"),
            QStringLiteral("S/N: K-1234"), QStringLiteral("Date Code: 15/03/24")}));

    // The tool only reads settings: none appear where there were none.
    EXPECT_EQ(QFileInfo::exists(ownSettings()), c.ownSettings != nullptr);
    EXPECT_EQ(QFileInfo::exists(preparedSettings()), c.preparedSettings != nullptr);
    // Nothing appears in the working folder either.
    EXPECT_EQ(QDir(workPath("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// In the last case both files exist but name different ports; the expected simulated lines show
// the user's SIMULATOR setting was the one used.
const CliCase kCliCases[] = {
    {"PortOnTheCommandLine", {QStringLiteral("--port"), QStringLiteral("SIMULATOR"), QStringLiteral("identify")},
        nullptr, nullptr},
    {"PortFromTheUsersSettings", {QStringLiteral("identify")}, "[default]\r\nPORT=SIMULATOR\r\n", nullptr},
    {"PortFromAPreparedFileBesideTheProgram", {QStringLiteral("identify")}, nullptr, "[default]\r\nPORT=SIMULATOR\r\n"},
    {"UsersPortWinsOverThePreparedOne", {QStringLiteral("identify")}, "[default]\r\nPORT=SIMULATOR\r\n",
        "[default]\r\nPORT=/dev/kalvenor-no-such-port\r\n"},
};

// Each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Install, InstalledCli, ::testing::ValuesIn(kCliCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The installed window ----------------------------------------------------

struct WindowCase
{
    const char *name;
    // Written as the user's settings file.
    const char *settings;
    const char *catalogue; // the language catalogue it must find
    // The expected caption and comma-separated menu list, compared with the window's report lines.
    const char *caption;
    const char *menus;
};

void PrintTo(const WindowCase &c, std::ostream *os)
{
    *os << c.name;
}

class InstalledWindow : public Installed, public ::testing::WithParamInterface<WindowCase>
{
};

// The window reports its files and captions on standard error when asked to
// (kalvenor.files); it is stopped once it has shown its menus.
TEST_P(InstalledWindow, FindsItsFilesAndShowsTheChosenLanguage)
{
    const WindowCase &c = GetParam();
    writeFile(ownSettings(), c.settings);

    QProcessEnvironment env = environment();
    // The offscreen platform lets the window start with no display; the logging rule turns on the
    // kalvenor.files category that writes the report.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kalvenor.files.info=true"));
    QProcess window;
    window.setProgram(prefixed(QStringLiteral("bin/kalvenor-config")));
    window.setWorkingDirectory(workPath("work"));
    window.setProcessEnvironment(env);
    QString report;
    // Standard error is collected as it arrives, while pumpUntil runs the event loop.
    QObject::connect(&window, &QProcess::readyReadStandardError,
        [&] { report += QString::fromUtf8(window.readAllStandardError()); });
    window.start();
    // Waits up to 120 seconds for the menus line, and stops early if the window has already ended.
    const bool shown
        = pumpUntil([&] { return report.contains(QStringLiteral("menus ")) || window.state() == QProcess::NotRunning; },
            std::chrono::seconds(120));
    // Taken before terminate(), so a window that ended by itself is told apart from one stopped
    // here.
    const bool stillRunning = window.state() == QProcess::Running;
    window.terminate();
    // Up to 30 seconds to end after terminate(), then it is killed.
    if (!window.waitForFinished(30000)) {
        window.kill();
        window.waitForFinished();
    }
    // Picks up output written after the last readyRead signal was handled.
    report += QString::fromUtf8(window.readAllStandardError());
    ASSERT_TRUE(shown) << report.toStdString();
    EXPECT_TRUE(stillRunning) << report.toStdString();

    const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString share = prefixed(QStringLiteral("share/kalvenor/"));
    // Matches whole lines after the "kalvenor.files: " category prefix.
    const auto has = [&](const QString &line) { return lines.contains(QStringLiteral("kalvenor.files: ") + line); };
    EXPECT_TRUE(has(QStringLiteral("settings file ") + ownSettings())) << report.toStdString();
    // For the English case this reads "RedezaZida_en.lang from
    // <prefix>/share/kalvenor/RedezaZida_en.lang": the catalogue must come from the installed
    // share folder.
    EXPECT_TRUE(has(QStringLiteral("%1 from %2%1").arg(QString::fromLatin1(c.catalogue), share)))
        << report.toStdString();
    EXPECT_TRUE(has(QStringLiteral("kalvenor-vendor.ini from %1kalvenor-vendor.ini").arg(share)))
        << report.toStdString();
    EXPECT_TRUE(has(QStringLiteral("window caption ") + QString::fromUtf8(c.caption))) << report.toStdString();
    EXPECT_TRUE(has(QStringLiteral("menus ") + QString::fromUtf8(c.menus))) << report.toStdString();

    // Settings were written where the user keeps them, not into the
    // installation nor the working folder.
    EXPECT_FALSE(QFileInfo::exists(preparedSettings()));
    EXPECT_EQ(QDir(workPath("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The vendor file's advanced code unlocks the Tools menu ("Extras"), which
// shows that the installed vendor file was read.
const WindowCase kWindowCases[] = {
    {"English", "[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=RedezaZida_en\r\n", "RedezaZida_en.lang",
        "Touchscreen Configuration Tool - BRENMARK ZOZODUVODUVO - simulated controller", "&File, &Help, &Language"},
    {"GermanWithAdvancedCode", "[default]\r\nPORT=SIMULATOR\r\nLANG_DLL=RedezaZida_de\r\nADVANCED=tiberflauns\r\n",
        "RedezaZida_de.lang", "Touchscreen-Konfigurationsprogramm - BRENMARK ZOZODUVODUVO - simulierter Regler",
        "&Datei, &Extras, &Hilfe, &Sprache"},
};

// Each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Install, InstalledWindow, ::testing::ValuesIn(kWindowCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The Debian package ---------------------------------------------------------

TEST(DebianPackage, HoldsTheInstallationUnderUsrWithDerivedDependencies)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Packs the build with CPack's DEB generator into out, starting in the build folder.
    const ProgramRun cpack = runProgram(QStringLiteral(KALVENOR_CPACK_COMMAND),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(), QStringLiteral("--config"),
            QStringLiteral(KALVENOR_BUILD_DIR "/CPackConfig.cmake")},
        QStringLiteral(KALVENOR_BUILD_DIR));
    ASSERT_EQ(cpack.exitCode, 0) << (cpack.out + cpack.err).toStdString();
    // Exactly one package must be built; on failure the folder's listing is shown.
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("kalvenor-config_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << QDir(out.path()).entryList().join(QLatin1Char(' ')).toStdString();
    const QString deb = out.filePath(debs.first());
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("kalvenor-config_3.0.1_"))) << debs.first().toStdString();

    const ProgramRun contents = runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.err.toStdString();
    QStringList files;
    // dpkg-deb --contents prints a tar-style listing: lines starting with 'd' are directories and
    // are skipped; for the rest the text after "./usr/" is the path below /usr, which must equal
    // the installed list.
    for (const QString &line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('d')))
            files << line.section(QStringLiteral("./usr/"), 1);
    files.sort();
    EXPECT_EQ(files, kInstalledFiles);

    // Reads one control field of the package, trimmed.
    const auto field = [&](const char *name) {
        return runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QString::fromLatin1(name)})
            .out.trimmed();
    };
    EXPECT_EQ(field("Package"), QStringLiteral("kalvenor-config"));
    EXPECT_EQ(field("Version"), QStringLiteral("3.0.1"));
    EXPECT_EQ(field("Recommends"), QStringLiteral("bossa-cli"));
    const QString depends = field("Depends");
    // Each library must be a whole entry of Depends: at the start or after ", ", and followed by "
    // (" for a version, a comma or the end. A longer name that only begins with it, such as
    // libc6-dev, does not count.
    for (const char *library : {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|, )%1( \\(|,|$)").arg(QString::fromLatin1(library)))
                        .match(depends)
                        .hasMatch())
            << library << " in " << depends.toStdString();
}

} // namespace
