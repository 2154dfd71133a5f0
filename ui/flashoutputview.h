#pragma once

#include "firmware/bossacoutput.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

// bossac's console in a window: its output lines as they come, and its
// page progress as a bar (the redrawn progress line is not repeated in the
// text).
class FlashOutputView : public QWidget
{
    Q_OBJECT
public:
    explicit FlashOutputView(QWidget *parent = nullptr);

    void clear();
    void addCommand(const QString &commandLine);
    void addLine(const QString &line);
    void showProgress(const BossacProgress &progress);
    QString text() const;
    int progressValue() const;

private:
    QPlainTextEdit *m_text;
    QProgressBar *m_bar;
};
