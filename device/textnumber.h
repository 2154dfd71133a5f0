#pragma once

#include <QString>
#include <optional>

// Numbers typed into text boxes. Surrounding spaces are allowed; the decimal
// separator may be the locale's or a point; group separators are refused.

// The number the text holds, or nothing when it is not a number.
std::optional<double> NumberIn(const QString &text);

// Banker's rounding (halves to the even neighbour), as the controller's
// earlier tools converted text boxes.
double RoundHalfEven(double value);

// NumberIn rounded half to even.
std::optional<double> RoundedNumber(const QString &text);
