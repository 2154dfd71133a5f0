#pragma once

#include "app/datapaths.h"

#include <QString>

// The settings store: single keys of an INI-style file, read and written one
// at a time. Nothing is cached; every call opens, reads and closes the file,
// and every write replaces the whole file atomically. The Ex forms work on
// any file and section; device profiles are read with them too.
class Persist
{
public:
    // The settings file of the window program (datapaths.h), also when the
    // command-line tool runs.
    Persist();
    // `preparedFilePath`, when given, supplies the keys the settings file
    // leaves empty; it is only read, never created or written.
    explicit Persist(const QString &settingsFilePath, const QString &preparedFilePath = {});

    // Reading lower-cases the caller's key variable, as the store always has;
    // the const forms leave the argument alone. A key the settings file
    // leaves empty is read from the prepared file.
    QString ReadIniValue(QString &Variable) const;
    QString ReadIniValue(const QString &Variable) const;
    bool WriteIniValue(const QString &PutVariable, const QString &PutValue, QString *error = nullptr) const;

    // IniKey is a whole section header line in lower case, e.g. "[default]".
    // A missing file is created empty; an unreadable one reads as empty.
    static QString ReadIniValueEx(QString &Variable, const QString &IniKey, const QString &filepath);
    static QString ReadIniValueEx(const QString &Variable, const QString &IniKey, const QString &filepath);
    // False, with the reason in `error`, when the file could not be replaced
    // or the key or value holds a line break or a '[' (either would break
    // the file's lines); the old file is then left as it was.
    static bool WriteIniValueEx(const QString &PutVariable, const QString &PutValue, const QString &IniKey,
                                const QString &filepath, QString *error = nullptr);

    // The folder of the settings file: the program folder unless that is
    // read-only.
    QString GetIniPath() const;
    QString SettingsFilePath() const;

private:
    Persist(const datapaths::SettingsFiles &files);
    QString ReadPrepared(const QString &Variable) const;

    QString m_settingsFile;
    QString m_preparedFile;
};
