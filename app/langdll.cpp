#include "app/langdll.h"

#include "app/atomicfile.h"
#include "app/datapaths.h"
#include "app/langcatalogue.h"
#include "app/stringtable.h"

#include <QFile>

namespace {

const QString kLibraryPrefix = QStringLiteral("RedezaZida_");
const QString kCatalogueSuffix = QStringLiteral(".lang");

// Library texts were always read through a 256-character buffer.
constexpr qsizetype kMaxLibraryText = 255;

QString CutToLibraryBuffer(const QString &text)
{
    if (text.size() <= kMaxLibraryText)
        return text;
    qsizetype length = kMaxLibraryText;
    // Never leave half of a surrogate pair at the end.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

LangDll::LangDll()
    : LangDll(QString(), QLocale())
{
}

LangDll::LangDll(const QString &searchDir, const QLocale &locale)
    : m_searchDirs(searchDir.isEmpty() ? datapaths::DataDirs() : QStringList {searchDir})
    , m_locale(locale)
{
}

void LangDll::LoadLangDll(QString strDll)
{
    CloseLibrary();
    // The name comes from the settings file: only a catalogue of the search
    // folders is read, never a file a path points to.
    if (strDll.isEmpty() || strDll.contains(QLatin1Char('/')) || strDll.contains(QLatin1Char('\\')))
        return;
    QFile file(datapaths::FindDataFile(strDll + kCatalogueSuffix, m_searchDirs));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    m_library = langcatalogue::Parse(file.readAll());
    m_libraryName = strDll;
}

void LangDll::CloseLibrary()
{
    m_library.reset();
    m_libraryName.clear();
}

QString LangDll::GetDefaultDllName() const
{
    const QLocale::Language language = m_locale.language();
    QString code;
    if (language != QLocale::C && language != QLocale::AnyLanguage)
        code = QLocale::languageToCode(language);
    return kLibraryPrefix + code.left(2).leftJustified(2, QLatin1Char(' '));
}

QString LangDll::GetLangString(int16_t ResourceID) const
{
    if (m_library && ResourceID >= 1) {
        const QString text = m_library->value(ResourceID);
        if (!text.isEmpty())
            return CutToLibraryBuffer(text);
    }
    // The tool asks only for IDs of its own table; an unknown one shows as
    // "?", like an empty text, rather than failing.
    const QString builtIn = stringtable::BuiltInText(ResourceID);
    return builtIn.isEmpty() ? QStringLiteral("?") : builtIn;
}

QString LangDll::LibraryName() const
{
    return m_libraryName;
}

bool ExportStringTable(const QString &filePath)
{
    return WriteFileAtomically(filePath, langcatalogue::FormatBuiltInTable());
}
