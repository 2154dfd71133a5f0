// Where the programs find their data files and keep their settings, on
// temporary folders laid out like a build folder, an installation and the
// XDG data folders.

#include "app/datapaths.h"
#include "app/langdll.h"
#include "app/persist.h"
#include "app/servicemodes.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Replaces an environment variable for the life of the object.
class ScopedEnv
{
public:
    // Records whether the variable was set, and its old value, before replacing it, so the
    // destructor can tell an unset variable from an empty one.
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    // Restores the old value, or unsets the variable if it had not been set before.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; these tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// <root>/prefix/bin is the program folder; <root>/prefix/share/kalvenor the
// installed data; <root>/home and <root>/system the XDG data folders;
// <root>/config the user's configuration folder.
class DataFolders : public ::testing::Test
{
protected:
    // Creates the program, XDG and config folders but not prefix/share/kalvenor. That folder is
    // what install() adds, and the settings tests rely on it to tell an installed layout from a
    // portable one.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char *dir : {"prefix/bin", "home", "system1", "system2", "config"})
            ASSERT_TRUE(QDir().mkpath(path(dir)));
    }

    QString path(const char *relative) const { return m_root.filePath(QString::fromLatin1(relative)); }
    QString programDir() const { return path("prefix/bin"); }
    void install() const { ASSERT_TRUE(QDir().mkpath(path("prefix/share/kalvenor"))); }
    // Writes a file after creating its parent folders; the default contents "x" only make the file
    // exist.
    void put(const char *relative, const QByteArray &contents = "x") const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
        writeFile(path(relative), contents);
    }

    // Declared before the ScopedEnv members because their initializers call path(). Members are
    // built in declaration order, so the temporary folder must exist first. Members are destroyed
    // in reverse order, so the folder is removed only after the variables are restored.
    QTemporaryDir m_root;
    ScopedEnv m_dataHome {"XDG_DATA_HOME", path("home")};
    ScopedEnv m_dataDirs {"XDG_DATA_DIRS", path("system1") + QLatin1Char(':') + path("system2")};
    ScopedEnv m_configHome {"XDG_CONFIG_HOME", path("config")};
};

TEST_F(DataFolders, SearchOrderIsProgramFolderShareThenXdg)
{
    // The trailing slash on the program folder is dropped. The share and XDG folders are listed
    // with kalvenor appended whether or not they exist; neither share nor home/kalvenor has been
    // created here.
    EXPECT_EQ(datapaths::DataDirs(programDir() + QStringLiteral("/")),
        (QStringList {programDir(), path("prefix/share/kalvenor"), path("home/kalvenor"), path("system1/kalvenor"),
            path("system2/kalvenor")}));
}

TEST_F(DataFolders, AFolderNamedTwiceIsSearchedOnce)
{
    // XDG_DATA_DIRS now names prefix/share alone, so its kalvenor folder is the share folder again
    // and is listed once. The fixture's value returns when this object leaves scope.
    const ScopedEnv sameAsShare("XDG_DATA_DIRS", path("prefix/share"));
    EXPECT_EQ(datapaths::DataDirs(programDir()),
        (QStringList {programDir(), path("prefix/share/kalvenor"), path("home/kalvenor")}));
}

struct FindCase
{
    const char *name;
    std::vector<const char *> filesAt; // where copies of the file are
    const char *expected; // the one found; nullptr for none
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name;
}

class FindDataFile : public DataFolders, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(FindDataFile, TakesTheFirstFolderHoldingIt)
{
    for (const char *at : GetParam().filesAt)
        put(at);
    const QString found
        = datapaths::FindDataFile(QStringLiteral("kalvenor-vendor.ini"), datapaths::DataDirs(programDir()));
    EXPECT_EQ(found, GetParam().expected ? path(GetParam().expected) : QString());
}

// A folder that merely has the file's name is passed over for the next copy. Copies lying outside
// a kalvenor folder are not found at all, which gives an empty string.
const FindCase kFindCases[] = {
    {"BesideTheProgramWinsOverShare", {"prefix/bin/kalvenor-vendor.ini", "prefix/share/kalvenor/kalvenor-vendor.ini"},
        "prefix/bin/kalvenor-vendor.ini"},
    {"ShareWinsOverXdg", {"prefix/share/kalvenor/kalvenor-vendor.ini", "home/kalvenor/kalvenor-vendor.ini"},
        "prefix/share/kalvenor/kalvenor-vendor.ini"},
    {"XdgDataHomeBeforeDataDirs", {"system1/kalvenor/kalvenor-vendor.ini", "home/kalvenor/kalvenor-vendor.ini"},
        "home/kalvenor/kalvenor-vendor.ini"},
    {"DataDirsInTheirOrder", {"system2/kalvenor/kalvenor-vendor.ini", "system1/kalvenor/kalvenor-vendor.ini"},
        "system1/kalvenor/kalvenor-vendor.ini"},
    {"OnlyInTheLastDataDir", {"system2/kalvenor/kalvenor-vendor.ini"}, "system2/kalvenor/kalvenor-vendor.ini"},
    {"AFolderOfThatNameIsNoFile", {"prefix/bin/kalvenor-vendor.ini/inner", "home/kalvenor/kalvenor-vendor.ini"},
        "home/kalvenor/kalvenor-vendor.ini"},
    {"Nowhere", {"prefix/kalvenor-vendor.ini", "home/kalvenor-vendor.ini"}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(DataPaths, FindDataFile, ::testing::ValuesIn(kFindCases),
    [](const auto &info) { return std::string(info.param.name); });

// The test programs run from the build folder's bin/, beside the data files
// of the build: those win; what is not there comes from the XDG folders.
TEST_F(DataFolders, RunningProgramsOwnFolderFirstThenXdgDataFolders)
{
    // Both files exist only in the last XDG data folder, so anything found elsewhere must come
    // from the build folder.
    put("system2/kalvenor/RedezaZida_xx.lang", "101\tKonfigurationsprogramm aus XDG\n");
    put("system2/kalvenor/kalvenor-vendor.ini", "[vendor]\ncalibration_code=from-xdg\n");

    LangDll lang(QString(), QLocale::c());
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    EXPECT_EQ(lang.LibraryName(), QStringLiteral("RedezaZida_xx"));
    EXPECT_EQ(lang.GetLangString(101), QStringLiteral("Konfigurationsprogramm aus XDG"));

    // The vendor file in the build folder's bin is taken over the XDG copy, so its calibration
    // code is not from-xdg.
    EXPECT_EQ(VendorFilePath(), QStringLiteral(KALVENOR_BIN_DIR "/kalvenor-vendor.ini"));
    EXPECT_EQ(LoadVendorCodes(VendorFilePath()).calibration, QStringLiteral("morvelquaint"));
}

// ---- Settings ---------------------------------------------------------------

TEST_F(DataFolders, PortableFolderKeepsItsSettingsBesideTheProgram)
{
    // Without share/kalvenor the program folder counts as portable: the own settings file lies
    // beside the program and there is no prepared file.
    put("prefix/bin/kalvenor-config.ini", "[default]\r\nPORT=ttyUSB1\r\n");
    const datapaths::SettingsFiles files = datapaths::SettingsLocation(programDir());
    EXPECT_EQ(files.own, path("prefix/bin/kalvenor-config.ini"));
    EXPECT_EQ(files.prepared, QString());
}

TEST_F(DataFolders, InstalledProgramKeepsSettingsInTheConfigFolderEvenWhenItsFolderIsWritable)
{
    install();
    // The installed layout alone decides where settings go; whether the program folder is writable
    // does not matter.
    ASSERT_TRUE(QFileInfo(programDir()).isWritable());
    const datapaths::SettingsFiles files = datapaths::SettingsLocation(programDir());
    EXPECT_EQ(files.own, path("config/kalvenor-config.ini"));
    EXPECT_EQ(files.prepared, QString()) << "no prepared file beside the program";

    // The first write creates the file with a [default] section and CRLF line ends, and nothing is
    // created beside the program.
    Persist(files.own, files.prepared).WriteIniValue(QStringLiteral("PORT"), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(fileContents(path("config/kalvenor-config.ini")), QByteArray("[default]\r\nPORT=ttyUSB0\r\n"));
    EXPECT_FALSE(QFileInfo::exists(path("prefix/bin/kalvenor-config.ini")));
}

TEST_F(DataFolders, InstalledProgramReadsAPreparedFileBesideIt)
{
    install();
    // When installed, a settings file beside the program is only read as prepared settings; the
    // own file still lives in the config folder.
    put("prefix/bin/kalvenor-config.ini", "[default]\r\nADVANCED=tiberflauns\r\n");
    const datapaths::SettingsFiles files = datapaths::SettingsLocation(programDir());
    EXPECT_EQ(files.own, path("config/kalvenor-config.ini"));
    EXPECT_EQ(files.prepared, path("prefix/bin/kalvenor-config.ini"));
}

// own and prepared hold file contents, not paths, and nullptr means that file is not written.
struct LayerCase
{
    const char *name;
    const char *own; // nullptr: no file
    const char *prepared; // nullptr: no file
    const char *key;
    const char *expected;
};

void PrintTo(const LayerCase &c, std::ostream *os)
{
    *os << c.name;
}

class PreparedSettings : public DataFolders, public ::testing::WithParamInterface<LayerCase>
{
};

TEST_P(PreparedSettings, OwnValueFirstThenPrepared)
{
    const LayerCase &c = GetParam();
    const QString own = path("config/kalvenor-config.ini");
    const QString prepared = path("prefix/bin/kalvenor-config.ini");
    if (c.own)
        writeFile(own, c.own);
    if (c.prepared)
        writeFile(prepared, c.prepared);

    EXPECT_EQ(Persist(own, prepared).ReadIniValue(QString::fromLatin1(c.key)), QString::fromLatin1(c.expected));
    EXPECT_EQ(QFileInfo::exists(prepared), c.prepared != nullptr) << "a missing prepared file must not be created";
}

// An own value wins unless its key is missing or empty. The prepared file fills in only from its
// [default] section, and a key found nowhere reads as an empty string.
const LayerCase kLayerCases[] = {
    {"OwnValueWins", "[default]\r\nLANG_DLL=RedezaZida_en\r\n", "[default]\r\nLANG_DLL=RedezaZida_de\r\n", "LANG_DLL",
        "RedezaZida_en"},
    {"PreparedFillsAMissingKey", "[default]\r\nPORT=ttyUSB0\r\n", "[default]\r\nADVANCED=tiberflauns\r\n", "ADVANCED",
        "tiberflauns"},
    {"PreparedFillsAnEmptyKey", "[default]\r\nLANG_DLL=\r\n", "[default]\r\nLANG_DLL=RedezaZida_de\r\n", "LANG_DLL",
        "RedezaZida_de"},
    {"PreparedWhenNoOwnFileYet", nullptr, "[default]\r\nPORT=ttyACM0\r\n", "PORT", "ttyACM0"},
    {"PreparedKeyInAnotherSectionIsNotTaken", nullptr, "[vendor]\r\nPORT=ttyACM0\r\n", "PORT", ""},
    {"NoPreparedFile", "[default]\r\nPORT=\r\n", nullptr, "PORT", ""},
};

INSTANTIATE_TEST_SUITE_P(DataPaths, PreparedSettings, ::testing::ValuesIn(kLayerCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DataFolders, WritesGoToTheOwnFileAndLeaveThePreparedOneAlone)
{
    const QString own = path("config/kalvenor-config.ini");
    const QString prepared = path("prefix/bin/kalvenor-config.ini");
    const QByteArray preparedText = "[default]\r\nPORT=ttyACM0\r\nLANG_DLL=RedezaZida_de\r\n";
    writeFile(prepared, preparedText);

    const Persist store(own, prepared);
    // The write goes only to the own file, which then holds just the written key. Reading LANG_DLL
    // falls through to the prepared file, which stays byte for byte as it was.
    ASSERT_TRUE(store.WriteIniValue(QStringLiteral("PORT"), QStringLiteral("ttyUSB3")));
    EXPECT_EQ(store.ReadIniValue(QStringLiteral("PORT")), QStringLiteral("ttyUSB3"));
    EXPECT_EQ(store.ReadIniValue(QStringLiteral("LANG_DLL")), QStringLiteral("RedezaZida_de"));
    EXPECT_EQ(fileContents(own), QByteArray("[default]\r\nPORT=ttyUSB3\r\n"));
    EXPECT_EQ(fileContents(prepared), preparedText);
}

} // namespace
