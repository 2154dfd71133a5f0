/*
 * Parses line-settings text into a baud rate and names each open-failure reason with a fixed word
 * for scripts and tests.
 */
#include "link/serialport.h"

#include <QStringList>

int baudFromSettings(const QString &settings)
{
    const QStringList parts = settings.split(QChar(','));
    // Example: "115200,N,8,1" gives 115200, because the parity letter is compared without case;
    // "9600,n,7,1" gives 0.
    if (parts.size() != 4 || parts[1].compare(QLatin1String("n"), Qt::CaseInsensitive) != 0 || parts[2] != QLatin1String("8")
        || parts[3] != QLatin1String("1"))
        return 0;
    bool ok = false;
    const int baud = parts[0].toInt(&ok);
    // A rate that does not parse, is zero or is negative also gives 0.
    return ok && baud > 0 ? baud : 0;
}

const char *portOpenErrorName(PortOpenError error)
{
    switch (error) {
    case PortOpenError::None:
        return "Opened";
    case PortOpenError::NotFound:
        return "NotFound";
    case PortOpenError::NoPermission:
        return "NoPermission";
    case PortOpenError::Busy:
        return "Busy";
    case PortOpenError::Other:
        break;
    }
    return "Other";
}
