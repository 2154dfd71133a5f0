/*
 * Checks a port name before any open and returns a translated sentence for the first problem
 * found, tested in order: empty, control characters, then a relative path.
 */
#include "link/portname.h"

#include <QCoreApplication>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("PortName", source);
}

// Shows the name with its control characters made visible.
QString visible(const QString &name)
{
    QString shown;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString checkPortName(const QString &name)
{
    if (name.isEmpty())
        return text("No serial port is named.");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return text("The port name \"%1\" contains a control character; give a port name such as ttyUSB0 "
                        "or a device path such as /dev/ttyUSB0.")
                .arg(visible(name));
    }
    // A "/" anywhere makes the name a path, which must then start with "/": "dev/ttyUSB0" fails,
    // while "ttyUSB0" and "/dev/ttyUSB0" pass.
    if (name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('/')))
        return text("The port name \"%1\" is a relative path; give a port name such as ttyUSB0 or a device path "
                    "starting with /dev/.")
            .arg(name);
    return {};
}
