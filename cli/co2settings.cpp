/*
 * Checks a CO2 setting name and value from the command line, returning an empty string when they
 * can be written and a one-line reason otherwise. checkSetting takes its names from settingNames,
 * so the list of valid names and the error message's list of choices cannot drift apart.
 */
#include "cli/co2settings.h"

#include "device/textnumber.h"

#include <QRegularExpression>

namespace co2cli {

QStringList settingNames()
{
    return {QStringLiteral("filter"), QStringLiteral("ambient"), QStringLiteral("initial-days"),
        QStringLiteral("interval-days"), QStringLiteral("concentration"), QStringLiteral("autocal"),
        QStringLiteral("proportion"), QStringLiteral("threshold")};
}

QString checkSetting(const QString &name, const QString &value)
{
    if (!settingNames().contains(name))
        return QStringLiteral("unknown CO2 setting %1 (one of: %2)")
            .arg(name, settingNames().join(QStringLiteral(", ")));
    // Only the exact lowercase words are taken, and autocal's value is not trimmed, so "On" or "
    // on" is refused.
    if (name == QLatin1String("autocal")) {
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return QStringLiteral("autocal takes on or off, not %1").arg(value);
        return {};
    }
    if (name == QLatin1String("filter")) {
        // The value is trimmed before matching, so " 42 " passes, while "100000" (six digits) or
        // "-5" fails.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
        if (!digits.match(value.trimmed()).hasMatch())
            return QStringLiteral("filter takes a whole number of at most five digits, not %1").arg(value);
        return {};
    }
    // Every remaining name is checked only by NumberIn.
    if (!NumberIn(value))
        return QStringLiteral("%1 takes a number, not %2").arg(name, value);
    return {};
}

} // namespace co2cli
