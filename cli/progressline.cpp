/*
 * Keeps one progress text on standard error through console::errInPlace. show writes activity and
 * percentage only when enabled and changed, clear overwrites the text with an empty one, and the
 * destructor clears it.
 */
#include "cli/progressline.h"

#include "cli/console.h"

ProgressLine::ProgressLine(bool enabled)
    : m_enabled(enabled)
{ }

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const QString &activity, const QString &percent)
{
    if (!m_enabled)
        return;
    const QString text = activity + QLatin1Char(' ') + percent;
    // Every reply moves the bar; redraw only when the figure changes.
    if (text == m_last)
        return;
    m_last = text;
    m_shown = true;
    console::errInPlace(text);
}

void ProgressLine::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_last.clear();
    console::errInPlace(QString());
}
