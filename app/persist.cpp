#include "app/persist.h"

#include "app/atomicfile.h"
#include "app/initext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

const QString kSection = QStringLiteral("[default]");

// A first run finds no file, and possibly no configuration folder either.
// The empty file shows the user where to add the unlock keys.
void CreateIfMissing(const QString &filepath)
{
    if (QFileInfo::exists(filepath))
        return;
    QDir().mkpath(QFileInfo(filepath).absolutePath());
    QFile file(filepath);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
}

bool Fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A line break inside a key or value would make lines of its own (even a
// section header or an unlock key) and corrupt the file.
bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// The reader ends a section at any line with a '[', so a key line holding
// one would hide itself and every key after it in the section.
bool BreaksTheSection(const QString &text)
{
    return HasLineBreak(text) || text.contains(QLatin1Char('['));
}

} // namespace

Persist::Persist()
    : Persist(datapaths::SettingsLocation())
{
}

Persist::Persist(const datapaths::SettingsFiles &files)
    : Persist(files.own, files.prepared)
{
}

Persist::Persist(const QString &settingsFilePath, const QString &preparedFilePath)
    : m_settingsFile(settingsFilePath)
    , m_preparedFile(preparedFilePath)
{
}

QString Persist::ReadIniValue(QString &Variable) const
{
    const QString value = ReadIniValueEx(Variable, kSection, m_settingsFile);
    return value.isEmpty() ? ReadPrepared(Variable) : value;
}

QString Persist::ReadIniValue(const QString &Variable) const
{
    const QString value = ReadIniValueEx(Variable, kSection, m_settingsFile);
    return value.isEmpty() ? ReadPrepared(Variable) : value;
}

QString Persist::ReadPrepared(const QString &Variable) const
{
    // The reader would create a missing file; the prepared one is only read.
    if (m_preparedFile.isEmpty() || !QFileInfo(m_preparedFile).isFile())
        return {};
    return ReadIniValueEx(Variable, kSection, m_preparedFile);
}

bool Persist::WriteIniValue(const QString &PutVariable, const QString &PutValue, QString *error) const
{
    return WriteIniValueEx(PutVariable, PutValue, kSection, m_settingsFile, error);
}

QString Persist::ReadIniValueEx(QString &Variable, const QString &IniKey, const QString &filepath)
{
    Variable = QString::fromUtf8(Variable.toUtf8().toLower());
    return ReadIniValueEx(std::as_const(Variable), IniKey, filepath);
}

QString Persist::ReadIniValueEx(const QString &Variable, const QString &IniKey, const QString &filepath)
{
    CreateIfMissing(filepath);
    QFile file(filepath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return initext::ReadValue(file.readAll(), Variable, IniKey);
}

bool Persist::WriteIniValueEx(const QString &PutVariable, const QString &PutValue, const QString &IniKey,
                              const QString &filepath, QString *error)
{
    if (BreaksTheSection(PutVariable) || BreaksTheSection(PutValue) || HasLineBreak(IniKey))
        return Fail(error, QStringLiteral("The setting %1 cannot hold a line break or a '['.").arg(PutVariable));

    QByteArray old;
    QFile current(filepath);
    if (current.exists()) {
        // Rewriting a file that could not be read would drop every other key.
        if (!current.open(QIODevice::ReadOnly))
            return Fail(error, QStringLiteral("Cannot read the settings file %1: %2")
                                   .arg(filepath, current.errorString()));
        old = current.readAll();
        current.close();
    } else {
        QDir().mkpath(QFileInfo(filepath).absolutePath());
    }

    return WriteFileAtomically(filepath, initext::WriteValue(old, PutVariable, PutValue, IniKey), error);
}

QString Persist::GetIniPath() const
{
    return QFileInfo(m_settingsFile).absolutePath();
}

QString Persist::SettingsFilePath() const
{
    return m_settingsFile;
}
