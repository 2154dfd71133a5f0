#pragma once

#include <QLoggingCategory>
#include <QString>

// Which files a program uses, for packagers and support: off by default,
// shown on standard error with QT_LOGGING_RULES="kalvenor.files.info=true".
namespace filereport {

Q_DECLARE_LOGGING_CATEGORY(lcFiles)

// A data file looked for by name: where it was found, or that it was not.
void Found(const QString &fileName, const QString &path);
// The settings file in use and the prepared one read beside it.
void Settings(const QString &own, const QString &prepared);

} // namespace filereport
