/*
 * Names the running program and gives it the organisation and a version built from three
 * build-time numbers.
 */
#include "app/appidentity.h"

#include <QCoreApplication>

namespace appidentity {

QString Version()
{
    // Each arg() fills the lowest remaining placeholder, so the parts land as major.minor.patch.
    return QStringLiteral("%1.%2.%3")
        .arg(KALVENOR_VERSION_MAJOR)
        .arg(KALVENOR_VERSION_MINOR)
        .arg(KALVENOR_VERSION_PATCH);
}

void Apply(const QString &programName)
{
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setOrganizationName(kOrganisationName);
    QCoreApplication::setOrganizationDomain(kOrganisationDomain);
    QCoreApplication::setApplicationVersion(Version());
}

} // namespace appidentity
