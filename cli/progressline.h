#pragma once

#include <QString>

// The progress of a sequence on standard error, redrawn in place. Silent when
// standard error is not a terminal: a log file or a pipe must not fill with
// carriage returns.
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled);
    ~ProgressLine();

    void show(const QString &activity, const QString &percent);
    // Erases the line so that what follows starts on a clean one.
    void clear();

private:
    bool m_enabled;
    bool m_shown = false;
    QString m_last;
};
