#include "cli/portchoice.h"

#include "app/persist.h"
#include "app/settingslocation.h"

#include <QFileInfo>

QString portFromSettings(const QString &settingsFilePath)
{
    // The store creates a missing file on reading; the check keeps this a
    // pure read.
    if (!QFileInfo::exists(settingsFilePath))
        return {};
    return Persist(settingsFilePath).ReadIniValue(QStringLiteral("PORT"));
}

QString portFromSettings()
{
    return portFromSettings(settingslocation::IniFilePath());
}
