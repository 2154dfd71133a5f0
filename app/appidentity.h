#pragma once

#include <QString>

// The names the desktop knows the programs by. The desktop entry, the icons
// and the metainfo are installed under the desktop id, so a window that
// announces the same id gets the right name and icon in task bars.
namespace appidentity {

inline const QString kDesktopId = QStringLiteral(KALVENOR_APP_ID);
inline const QString kOrganisationName = QStringLiteral("Kalvenor");
inline const QString kOrganisationDomain = QStringLiteral("kalvenor.org");

// "major.minor.patch" of this build.
QString Version();

// Names the running program (kalvenor-config, kalvenor-cli, kalvenor-sim)
// and gives it the organisation and version; called once at the top of
// each program's main().
void Apply(const QString &programName);

} // namespace appidentity
