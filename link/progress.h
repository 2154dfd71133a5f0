#pragma once

#include <QString>
#include <cstdint>

// The progress bar under the pages: a fraction drawn in green (normal) or red
// (error), or cleared, and a percentage label.
class Progress
{
public:
    enum Mode : int16_t { Normal = 0, Error = 1, Reset = 2 };

    // Clamps the caller's fraction to 1 and, for Reset, sets it to 0, as the
    // callers expect to see in their variable afterwards.
    void SetProgress(double &fraction, int16_t &mode);
    void SetProgress(double fraction, Mode mode);

    double barFraction() const { return m_bar; } // 0 when cleared
    Mode mode() const { return m_mode; }
    QString label() const { return m_label; }

private:
    double m_bar = 0;
    Mode m_mode = Normal;
    QString m_label = QStringLiteral("0%");
};
