/*
 * Fills a unit's identity from the register tables and turns a file pattern with {serial}, {port}
 * and {product} into one path per unit. check is meant to run on a pattern before any unit exists.
 * expand runs per unit once its identity is known, and it fails when a named value is empty.
 */
#include "fleet/placeholders.h"

#include "device/identity.h"
#include "fleet/fleetunit.h"
#include "link/registers.h"

#include <QRegularExpression>

namespace placeholders {
namespace {

const QRegularExpression &fieldPattern()
{
    // Compiled once and shared. The name may be empty or letters and underscores only, so "{}" is
    // matched and check refuses it, while "{a1}" is plain text.
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z_]*)\\}"));
    return pattern;
}

QString safeFileNamePart(const QString &value)
{
    QString safe = value;
    for (QChar &c : safe) {
        // unicode() < 128 keeps only ASCII letters and digits, so "Ä" becomes '_'.
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char(' ')
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        if (!allowed)
            c = QLatin1Char('_');
    }
    // "." and ".." become "_", while "a.." is kept.
    if (!safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size())
        safe = QStringLiteral("_");
    return safe;
}

QString portBaseName(const QString &port)
{
    const qsizetype slash = port.lastIndexOf(QLatin1Char('/'));
    // "/dev/ttyUSB0" becomes "ttyUSB0". A name without '/' stays whole.
    return slash < 0 ? port : port.mid(slash + 1);
}

} // namespace

void fillIdentity(FleetUnit &unit, const RegisterTables &tables)
{
    unit.serial = identity::SerialText(tables);
    // If the trimmed product type is empty, the full product name is used.
    unit.product = identity::ProductType(identity::ProductName(tables)).trimmed();
    if (unit.product.isEmpty())
        unit.product = identity::ProductName(tables);
    // 305 becomes "3.05".
    unit.firmware = QString::number(tables.FirmwareVersion / 100.0, 'f', 2);
}

bool hasAny(const QString &pattern)
{
    return pattern.contains(fieldPattern());
}

QString check(const QString &pattern)
{
    auto it = fieldPattern().globalMatch(pattern);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        // The first unknown name ends the check.
        if (name != QLatin1String("serial") && name != QLatin1String("port") && name != QLatin1String("product"))
            return QStringLiteral("unknown placeholder {%1} in %2: {serial}, {port} and {product} are filled in")
                .arg(name, pattern);
    }
    return QString();
}

Expansion expand(const QString &pattern, const FleetUnit &unit)
{
    Expansion result;
    QString path;
    qsizetype from = 0;
    auto it = fieldPattern().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        QString value;
        if (name == QLatin1String("serial"))
            value = unit.serial;
        else if (name == QLatin1String("product"))
            value = unit.product;
        else if (name == QLatin1String("port"))
            value = portBaseName(unit.port);
        else
            value = match.captured(0);
        // Only the known values can be empty here, for example a controller without a serial
        // number.
        if (value.isEmpty()) {
            result.error = QStringLiteral("the controller reported no %1 for {%1} in %2").arg(name, pattern);
            return result;
        }
        // Copies the literal text between the previous match and this one: "units/{serial}.cfg"
        // with serial "A/291" becomes "units/A_291.cfg".
        path += pattern.mid(from, match.capturedStart() - from);
        path += name == QLatin1String("serial") || name == QLatin1String("product") || name == QLatin1String("port")
            ? safeFileNamePart(value)
            : value;
        from = match.capturedEnd();
    }
    // Appends the text after the last match, or the whole pattern when nothing matched.
    path += pattern.mid(from);
    result.path = path;
    return result;
}

} // namespace placeholders
