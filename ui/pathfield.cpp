/*
 * Shows a path elided in the middle while the field lacks focus, and the whole path, selected,
 * while it has focus. m_path keeps the full text with native separators, and every resize or focus
 * change rebuilds the shown text from it.
 */
#include "ui/pathfield.h"

#include <QDir>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The text's room inside the field (the line edit's own margins).
constexpr int kTextMargin = 6;

} // namespace

PathField::PathField(QWidget *parent)
    : QLineEdit(parent)
{
    // With no frame and a transparent background, the field reads as a label but can still take
    // focus and a selection.
    setReadOnly(true);
    setFrame(false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
}

void PathField::setPath(const QString &path)
{
    m_path = QDir::toNativeSeparators(path);
    setToolTip(m_path);
    if (hasFocus())
        setText(m_path);
    else
        showElided();
    updateGeometry();
}

QSize PathField::sizeHint() const
{
    // Wide enough for a typical path; longer ones are elided.
    QSize hint = QLineEdit::sizeHint();
    // The width is capped at 420 pixels, so a path 600 pixels wide asks for 420 and is shown
    // elided.
    hint.setWidth(std::min(fontMetrics().horizontalAdvance(m_path) + 2 * kTextMargin, 420));
    return hint;
}

QSize PathField::minimumSizeHint() const
{
    QSize hint = QLineEdit::minimumSizeHint();
    hint.setWidth(std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 16));
    return hint;
}

void PathField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (!hasFocus())
        showElided();
}

void PathField::focusInEvent(QFocusEvent *event)
{
    setText(m_path);
    QLineEdit::focusInEvent(event);
    selectAll();
}

void PathField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    showElided();
}

void PathField::showElided()
{
    // Clamping at zero keeps the elide width valid in a field narrower than both margins. Cursor 0
    // keeps the path's start in view.
    setText(fontMetrics().elidedText(m_path, Qt::ElideMiddle, std::max(width() - 2 * kTextMargin, 0)));
    setCursorPosition(0);
}
