/*
 * Turns a fraction and a mode into the bar's fill and a locale-formatted percentage label, and
 * writes the clamped fraction back to the caller.
 */
#include "link/progress.h"

#include <QLocale>
#include <cmath>

void Progress::SetProgress(double &fraction, int16_t &mode)
{
    m_mode = static_cast<Mode>(mode);
    if (fraction <= 0) {
        m_bar = 0;
    } else {
        if (fraction > 1)
            fraction = 1;
        if (mode == Reset) {
            fraction = 0;
            m_bar = 0;
        } else {
            m_bar = fraction;
        }
    }
    // Rounded to whole percent: a fraction of 0.456 gives "46%".
    m_label = QLocale().toString(qlonglong(std::llround(fraction * 100))) + QChar('%');
}

void Progress::SetProgress(double fraction, Mode mode)
{
    int16_t m = mode;
    SetProgress(fraction, m);
}
