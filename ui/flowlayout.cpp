/*
 * Places layout items in rows, left to right, and gives each row's spare width to the items in it
 * that can grow. arrange() is the single routine behind both heightForWidth(), where it only
 * measures, and setGeometry(), where it also moves the items, so the height that is reported
 * always matches the items as placed. minimumSize() and sizeHint() are the two extremes of this
 * layout: every item stacked below the others, or all of them in one row. The layout owns its
 * items and deletes them when it is destroyed.
 */
#include "ui/flowlayout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{ }

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop; each item is deleted
    // because the layout owns it.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything below each other.
    QSize size;
    // expandedTo takes the larger width and the larger height separately, so the result is the
    // widest minimum width together with the tallest minimum height.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // All in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // A gap is added only after some width has been counted: items 100 and 80 wide with a
        // spacing of 6 give 186, before the margins.
        width += item->sizeHint().width() + (width > 0 ? spacingBetween() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::spacingBetween() const
{
    if (m_spacing >= 0)
        return m_spacing;
    const QWidget *parent = parentWidget();
    // With no spacing set (negative), the style's horizontal layout spacing for the parent is
    // used, and 6 when there is no parent.
    return parent ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent) : 6;
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    // A style may report a negative spacing; the gap is clamped at 0 so that rows never overlap.
    const int gap = std::max(spacingBetween(), 0);
    int y = area.y();
    QList<QLayoutItem *> row;
    int rowWidth = 0;

    const auto placeRow = [&] {
        if (row.isEmpty())
            return;
        // The room left goes to the items that may grow, in equal shares.
        int growing = 0;
        for (QLayoutItem *item : row)
            growing += item->maximumSize().width() > item->sizeHint().width();
        const int extra = std::max(area.width() - rowWidth, 0);
        QList<int> widths;
        int rowHeight = 0;
        for (QLayoutItem *item : row) {
            int width = std::min(item->sizeHint().width(), area.width());
            if (growing > 0 && item->maximumSize().width() > width)
                width = std::min(width + extra / growing, item->maximumSize().width());
            widths << width;
            rowHeight = std::max(
                rowHeight, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
        }
        int x = area.x();
        for (int i = 0; i < row.size(); ++i) {
            if (apply)
                row[i]->setGeometry(QRect(x, y, widths[i], rowHeight));
            x += widths[i] + gap;
        }
        y += rowHeight + gap;
        row.clear();
        rowWidth = 0;
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to the area's width, so nothing is cut off at
        // the right edge.
        const int width = std::min(item->sizeHint().width(), area.width());
        const int needed = rowWidth + (row.isEmpty() ? 0 : gap) + width;
        // The row is closed only when it already holds an item, so every item, however wide, is
        // placed in some row.
        if (!row.isEmpty() && needed > area.width())
            placeRow();
        rowWidth += (row.isEmpty() ? 0 : gap) + width;
        row.append(item);
    }
    placeRow();
    // The gap added after the last row is taken back; with no visible items y never moves, and
    // only the margins are returned.
    const int used = y - area.y() - (y > area.y() ? gap : 0);
    return used + m.top() + m.bottom();
}
