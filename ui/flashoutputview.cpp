/*
 * Shows flash tool output as read-only monospace text above a page progress bar; lines that parse
 * as progress go to the bar instead of the text.
 */
#include "ui/flashoutputview.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

FlashOutputView::FlashOutputView(QWidget *parent)
    : QWidget(parent)
    , m_text(new QPlainTextEdit(this))
    , m_bar(new QProgressBar(this))
{
    m_text->setObjectName(QStringLiteral("FlashOutput"));
    m_bar->setObjectName(QStringLiteral("FlashProgress"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Only the newest 500 lines are kept, and older ones drop off the top.
    m_text->setMaximumBlockCount(500);
    m_text->setMinimumHeight(120);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
}

void FlashOutputView::clear()
{
    m_text->clear();
    m_bar->setValue(0);
}

void FlashOutputView::addCommand(const QString &commandLine)
{
    m_text->appendPlainText(QStringLiteral("$ ") + commandLine);
    m_bar->setValue(0);
}

void FlashOutputView::addLine(const QString &line)
{
    // A line that parses as progress is left out of the text; the bar is set from showProgress
    // instead.
    if (!parseBossacProgress(line))
        m_text->appendPlainText(line);
}

void FlashOutputView::showProgress(const BossacProgress &progress)
{
    m_bar->setValue(progress.percent);
    // For example, 40 of 250 pages at 16 percent shows as "16% (40/250 pages)".
    m_bar->setFormat(QStringLiteral("%p% (%1/%2 pages)").arg(progress.pages).arg(progress.totalPages));
}

QString FlashOutputView::text() const
{
    return m_text->toPlainText();
}

int FlashOutputView::progressValue() const
{
    return m_bar->value();
}
