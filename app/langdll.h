#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The texts of the user interface in the chosen language. A language
// "library" is a catalogue file shipped with the program, "<name>.lang"
// (langcatalogue.h), found in the data folders (datapaths.h); whatever it
// lacks, or when none is loaded, comes from the built-in English table. The
// catalogue is held in memory and goes with the object.
class LangDll
{
public:
    // Catalogues of the running program's data folders, the system's
    // language.
    LangDll();
    // An empty searchDir also means the running program's data folders.
    LangDll(const QString &searchDir, const QLocale &locale);

    // Replaces the loaded catalogue by "<strDll>.lang" from the first search
    // folder holding one; a name with a path in it names none. When that
    // cannot be read, no catalogue stays loaded and the name is empty;
    // nothing is reported.
    void LoadLangDll(QString strDll);
    void CloseLibrary();
    // "RedezaZida_" and the two-letter ISO 639 code of the locale's language;
    // two blanks instead when the locale names no language (the C locale).
    QString GetDefaultDllName() const;
    QString GetLangString(int16_t ResourceID) const;

    // Name given to the last successful LoadLangDll; empty when none is loaded.
    QString LibraryName() const;

private:
    QStringList m_searchDirs;
    QLocale m_locale;
    QString m_libraryName;
    std::optional<QHash<int16_t, QString>> m_library;
};

// Writes the built-in English table in catalogue format to `filePath`,
// replacing it. False when the file could not be written.
bool ExportStringTable(const QString &filePath);

// The file the Export String Table button writes, in the working folder.
inline const QString kStringTableFile = QStringLiteral("StringTable.txt");
