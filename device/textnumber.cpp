/*
 * Parses typed numbers with the user's locale first and then the C locale, and rounds them half to
 * even; RoundedNumber chains the two steps.
 */
#include "device/textnumber.h"

#include <QLocale>
#include <cmath>

std::optional<double> NumberIn(const QString &text)
{
    // Group separators are refused: in a German locale "246.5" would
    // otherwise read as 2465.
    const QString trimmed = text.trimmed();
    QLocale local;
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = local.toDouble(trimmed, &ok);
    // In a locale with a decimal comma, "2.5" fails here because the point is a refused group
    // separator; it is retried in C and reads as 2.5.
    if (!ok)
        value = c.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundHalfEven(double value)
{
    // Only exact halves take this branch: 2.5 gives 2*round(1.25)=2, and 3.5 gives
    // 2*round(1.75)=4.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

std::optional<double> RoundedNumber(const QString &text)
{
    const std::optional<double> value = NumberIn(text);
    if (!value)
        return std::nullopt;
    return RoundHalfEven(*value);
}
