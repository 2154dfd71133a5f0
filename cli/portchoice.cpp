#include "cli/portchoice.h"

#include "app/persist.h"

#include <QFileInfo>

QString portFromSettings(const datapaths::SettingsFiles &files)
{
    // The store creates a missing settings file on reading; reading only
    // files that exist keeps this a pure read.
    const bool ownExists = QFileInfo::exists(files.own);
    const QString first = ownExists ? files.own : files.prepared;
    if (first.isEmpty())
        return {};
    return Persist(first, ownExists ? files.prepared : QString()).ReadIniValue(QStringLiteral("PORT"));
}

QString portFromSettings()
{
    return portFromSettings(datapaths::SettingsLocation());
}
