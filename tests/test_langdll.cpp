/*
 * Tests the language texts. The built-in table of 197 texts is checked along with its export as a
 * tab-separated file. The name of the language catalogue is picked from the locale, and LangDll
 * loads catalogues only from its own folder, falling back to built-in texts for gaps. The shipped
 * catalogues are compared with the built-in table. The sources are scanned for tr(), text() and
 * translate() calls, and every text found must have a German text in AddedTextsTranslator with the
 * same %n placeholders.
 */
#include "app/addedtexts.h"
#include "app/langcatalogue.h"
#include "app/langdll.h"
#include "app/stringtable.h"
#include "support/testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const QString &text)
{
    return text.toStdString();
}

// ---- The built-in table ----------------------------------------------------

TEST(BuiltInTable, Holds197TextsExactlyAsShipped)
{
    EXPECT_EQ(stringtable::BuiltInStrings().size(), 197u);

    // Sample IDs across the whole range, compared byte for byte, including spelling and trailing
    // spaces.
    const struct
    {
        int16_t id;
        const char *text;
    } spots[] = {
        {101, "Touchscreen Configuration Tool"},
        {121, "Comms"},
        {1001, "CO2 Sensor"},
        {3011, "Humdiity"},
        {4013, "None "},
        {5007, "Celcius"},
        {5028, "0 = Auto"},
        {6059, "LUX sensor"},
        {7008, "Press \"OK\" to start"},
        {7010,
            "WARNING: Failure to follow the instructions precisely may permanently lock your device and "
            "require a factory re-program. "},
        {7022, "Error in upload procedure. Please ensure correct configuration file is selected."},
        {8014, "0-1-2-A"},
        {10003, "Tessavo Oy"},
        {10015, "Current CO2 Level"},
    };
    for (const auto &s : spots)
        EXPECT_EQ(Str(stringtable::BuiltInText(s.id)), std::string(s.text)) << s.id;

    // An ID that is not in the table gives an empty string here, unlike GetLangString below, which
    // gives "?".
    for (int16_t missing : {0, 100, 122, 5025, 6013, 20000})
        EXPECT_TRUE(stringtable::BuiltInText(missing).isEmpty()) << missing;
}

TEST(StringTableExport, WritesEveryTextInIdOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(kStringTableFile);
    // Old content in the target file must be replaced, not added to.
    writeFile(path, "old content that must go away\r\n");

    ASSERT_TRUE(ExportStringTable(path));
    const QByteArray bytes = fileContents(path);
    // The file ends in CRLF, so splitting on '\n' leaves one empty piece at the end; hence size()
    // - 1 for the count and i + 1 < size() in the loop.
    const QList<QByteArray> lines = bytes.split('\n');

    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(lines.size() - 1, 197);
    EXPECT_TRUE(bytes.startsWith("101\tTouchscreen Configuration Tool\r\n102\tFile\r\n103\tOpen\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n4013\tNone \r\n"));
    EXPECT_TRUE(bytes.contains("\r\n7008\tPress \"OK\" to start\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n10015\tCurrent CO2 Level\r\n"));

    int previous = -1;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // The ID is the text before the tab, and IDs must rise strictly from line to line.
        const int id = lines[i].left(lines[i].indexOf('\t')).toInt();
        EXPECT_GT(id, previous) << "line " << i;
        previous = id;
    }
}

TEST(StringTableExport, UnwritablePathGivesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "plain" is a file, so nothing can be written below it and the export reports failure.
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    EXPECT_FALSE(ExportStringTable(dir.filePath(QStringLiteral("plain/StringTable.txt"))));
}

// ---- Choosing the library --------------------------------------------------

TEST(DefaultLibraryName, FollowsTheLocaleLanguage)
{
    // The name ends in the locale's two-letter language code, whatever the country. The C locale
    // gives two spaces in place of a code.
    const struct
    {
        QLocale locale;
        const char *name;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "RedezaZida_de"},
        {QLocale(QLocale::German, QLocale::Switzerland), "RedezaZida_de"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "RedezaZida_en"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "RedezaZida_fi"},
        {QLocale::c(), "RedezaZida_  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Str(LangDll(QString(), c.locale).GetDefaultDllName()), std::string(c.name)) << Str(c.locale.name());
}

// ---- Texts with and without a library ---------------------------------------

class LanguageLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // IDs -1 and 0 must never be used. 104 has an empty text. 106 ends with a bare LF and
        // holds non-ASCII UTF-8. One line has no tab. 101 has 300 ASCII characters and 1000 has
        // 300 two-byte UTF-8 characters.
        writeFile(m_dir.filePath(QStringLiteral("RedezaZida_xx.lang")),
            "-1\tminus one\r\n"
            "0\tzero\r\n"
            "102\tDatei\r\n"
            "104\t\r\n"
            "106\t\xc3\x9c"
            "ber\n"
            "not a line\r\n"
            "101\t"
                + QByteArray(300, 'x')
                + "\r\n"
                  "1000\t"
                + QByteArray(300, 'y').replace("y", "\xc3\xa4") + "\r\n");
    }

    // The temporary folder is the search folder, and a German locale makes the default name one
    // that folder does not hold.
    LangDll make() const { return LangDll(m_dir.path(), QLocale(QLocale::German, QLocale::Germany)); }

    QTemporaryDir m_dir;
};

TEST_F(LanguageLibrary, LoadedLibraryGivesItsTexts)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    EXPECT_EQ(Str(lang.LibraryName()), "RedezaZida_xx");
    EXPECT_EQ(Str(lang.GetLangString(102)), "Datei");
    EXPECT_EQ(Str(lang.GetLangString(106)),
        "\xc3\x9c"
        "ber");
}

TEST_F(LanguageLibrary, GapsInTheLibraryFallBackToBuiltIn)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    // A missing ID and an empty text both fall back to the built-in table; an ID in neither table
    // gives "?".
    EXPECT_EQ(Str(lang.GetLangString(103)), "Open") << "missing ID";
    EXPECT_EQ(Str(lang.GetLangString(104)), "Save") << "empty text";
    EXPECT_EQ(Str(lang.GetLangString(12345)), "?") << "ID in neither table";
}

TEST_F(LanguageLibrary, IdsBelowOneNeverConsultTheLibrary)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    // IDs 0 and -1 are in the catalogue, yet both give "?".
    EXPECT_EQ(Str(lang.GetLangString(0)), "?");
    EXPECT_EQ(Str(lang.GetLangString(-1)), "?");
}

TEST_F(LanguageLibrary, LongLibraryTextIsCutTo255Characters)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    // The cut counts characters, not bytes: the 300 two-byte characters of 1000 come back as 255
    // characters.
    EXPECT_EQ(lang.GetLangString(101), QString(255, QLatin1Char('x')));
    EXPECT_EQ(lang.GetLangString(1000), QString(255, QChar(0xE4)));
}

TEST_F(LanguageLibrary, MissingLibraryLeavesNoneLoaded)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    ASSERT_EQ(Str(lang.GetLangString(102)), "Datei");

    // An unknown name, an empty name, and the default name (absent from this folder) each unload
    // the catalogue loaded before and bring back the built-in "File".
    for (const QString &name : {QStringLiteral("RedezaZida_zz"), QString(), lang.GetDefaultDllName()}) {
        lang.LoadLangDll(name);
        EXPECT_TRUE(lang.LibraryName().isEmpty()) << Str(name);
        EXPECT_EQ(Str(lang.GetLangString(102)), "File") << Str(name);
    }
}

TEST_F(LanguageLibrary, ANameWithAPathIsNotLookedUp)
{
    // "LANG_DLL" comes from a file a user may edit: it names a catalogue of
    // the program folder, never a file elsewhere.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    writeFile(elsewhere.filePath(QStringLiteral("RedezaZida_yy.lang")), "102\tFremd\r\n");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    writeFile(m_dir.filePath(QStringLiteral("sub/RedezaZida_yy.lang")), "102\tFremd\r\n");

    LangDll lang = make();
    const QString relativeToSearchDir = QDir(m_dir.path()).relativeFilePath(elsewhere.filePath("RedezaZida_yy"));
    // An absolute path, a relative path leading out of the search folder, and a subfolder with
    // either slash are all refused, even though a catalogue exists at each place.
    for (const QString &name : {elsewhere.filePath(QStringLiteral("RedezaZida_yy")), relativeToSearchDir,
             QStringLiteral("sub/RedezaZida_yy"), QStringLiteral("sub\\RedezaZida_yy")}) {
        lang.LoadLangDll(name);
        EXPECT_TRUE(lang.LibraryName().isEmpty()) << Str(name);
        EXPECT_EQ(Str(lang.GetLangString(102)), "File") << Str(name);
    }
}

TEST_F(LanguageLibrary, CloseLibraryReturnsToBuiltIn)
{
    LangDll lang = make();
    lang.LoadLangDll(QStringLiteral("RedezaZida_xx"));
    lang.CloseLibrary();
    EXPECT_TRUE(lang.LibraryName().isEmpty());
    EXPECT_EQ(Str(lang.GetLangString(102)), "File");
}

// ---- The shipped catalogues ------------------------------------------------

QSet<int16_t> BuiltInIds()
{
    QSet<int16_t> ids;
    for (const auto &e : stringtable::BuiltInStrings())
        ids.insert(e.id);
    return ids;
}

QHash<int16_t, QString> Catalogue(const char *name)
{
    // Reads a shipped catalogue from the source tree's data folder into a map from ID to text.
    return langcatalogue::Parse(fileContents(QStringLiteral(KALVENOR_SOURCE_DIR "/data/") + QLatin1String(name)));
}

TEST(ShippedCatalogues, HoldExactlyTheBuiltInIds)
{
    for (const char *name : {"RedezaZida_en.lang", "RedezaZida_de.lang"}) {
        const QHash<int16_t, QString> texts = Catalogue(name);
        // Each catalogue must hold exactly the built-in IDs, none missing, none extra, and no text
        // that is blank after trimming.
        EXPECT_EQ(QSet<int16_t>(texts.keyBegin(), texts.keyEnd()), BuiltInIds()) << name;
        for (auto it = texts.begin(); it != texts.end(); ++it)
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << name << " " << it.key();
    }
}

TEST(ShippedCatalogues, EnglishIsTheBuiltInTable)
{
    const QByteArray shipped = fileContents(QStringLiteral(KALVENOR_SOURCE_DIR "/data/RedezaZida_en.lang"));
    // The English catalogue must equal, byte for byte, what FormatBuiltInTable produces, so it can
    // be made again from the table without any change.
    EXPECT_EQ(shipped.toStdString(), langcatalogue::FormatBuiltInTable().toStdString());
}

TEST(ShippedCatalogues, GermanKeepsTechnicalTokens)
{
    const QHash<int16_t, QString> de = Catalogue("RedezaZida_de.lang");
    // For these IDs the German text must be identical to the built-in one.
    for (int16_t id : {1002, 1008, 3015, 3016, 5028, 6051, 6052, 6053, 6054, 6065, 6066, 8013, 8014, 8015, 8016})
        EXPECT_EQ(Str(de.value(id)), Str(stringtable::BuiltInText(id))) << id;
}

// The build copies the catalogues beside the programs, where LangDll looks.
TEST(ShippedCatalogues, GermanLoadsFromTheProgramFolder)
{
    // The build output folder, where the catalogues are copied.
    LangDll lang(QStringLiteral(KALVENOR_BIN_DIR), QLocale(QLocale::German, QLocale::Germany));
    lang.LoadLangDll(lang.GetDefaultDllName());
    EXPECT_EQ(Str(lang.LibraryName()), "RedezaZida_de");
    EXPECT_EQ(Str(lang.GetLangString(102)), "Datei");
    EXPECT_EQ(Str(lang.GetLangString(103)),
        "\xc3\x96"
        "ffnen");
    EXPECT_EQ(Str(lang.GetLangString(104)), "Speichern");
}

} // namespace

// --- texts outside the string table ---------------------------------------------

namespace {

// The texts the sources pass to tr() or QCoreApplication::translate(), with
// C escapes undone; adjacent literals are joined.
QSet<QString> translatableTextsInSources()
{
    // tr("..."), the files' own text("...") helpers, and translate with a
    // context and a literal.
    const QRegularExpression call(QStringLiteral(
        R"re((?:\b(?:tr|text)\(|QCoreApplication::translate\(\s*"[A-Za-z]+",)\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re"));
    // Captures the inside of one quoted literal, allowing backslash escapes.
    const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QSet<QString> texts;
    // Only .cpp files of these five folders are scanned.
    for (const char *folder : {"link", "app", "device", "files", "ui"}) {
        const QDir dir(QStringLiteral(KALVENOR_SOURCE_DIR "/") + QLatin1String(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
            const QString source = QString::fromUtf8(fileContents(dir.filePath(name)));
            for (auto m = call.globalMatch(source); m.hasNext();) {
                QString text;
                // Adjacent literals in one call are joined into a single text.
                for (auto part = literal.globalMatch(m.next().captured(1)); part.hasNext();)
                    text += part.next().captured(1);
                // Only escaped quotes are turned back into plain quotes here.
                text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
                texts.insert(text);
            }
        }
    }
    return texts;
}

} // namespace

TEST(AddedTexts, EveryTextTheToolAddedHasItsGerman)
{
    const QSet<QString> found = translatableTextsInSources();
    // More than 40 texts must be found, so a scan that finds nothing cannot pass unnoticed.
    ASSERT_GT(found.size(), 40) << "the scan found the texts";
    const QList<QString> german = AddedTextsTranslator::sourceTexts();
    const QSet<QString> translated(german.begin(), german.end());
    for (const QString &text : found)
        EXPECT_TRUE(translated.contains(text)) << "no German for: " << text.toStdString();
}

TEST(AddedTexts, GermanKeepsThePlaceholders)
{
    const AddedTextsTranslator translator;
    const QRegularExpression placeholder(QStringLiteral("%\\d"));
    for (const QString &english : AddedTextsTranslator::sourceTexts()) {
        // The context passed is "any", and every text must still translate, so the lookup here
        // does not depend on the context.
        const QString german = translator.translate("any", english.toUtf8().constData());
        ASSERT_FALSE(german.isEmpty()) << english.toStdString();
        QStringList inEnglish, inGerman;
        for (auto m = placeholder.globalMatch(english); m.hasNext();)
            inEnglish << m.next().captured();
        for (auto m = placeholder.globalMatch(german); m.hasNext();)
            inGerman << m.next().captured();
        // Sorting lets the German text place its placeholders in a different order, as long as it
        // has the same ones the same number of times.
        inEnglish.sort();
        inGerman.sort();
        EXPECT_EQ(inEnglish, inGerman) << english.toStdString();
    }
    EXPECT_EQ(translator.translate("AppSession", "No answer from the controller on %1."),
        QStringLiteral("Keine Antwort vom Regler an %1."));
    // An unknown text gives a null string, which Qt treats as no translation.
    EXPECT_TRUE(translator.translate("AppSession", "a text of no one").isNull());
}
