/*
 * Shows register rows in a read-only table through a QStandardItemModel behind a proxy that sorts
 * and filters. setContent rebuilds the model and stores a numeric sort key and a differs flag in
 * user roles. The proxy sorts by the key and, when asked, hides rows whose flag is false.
 * shownRows and copyText read through the proxy, so they follow the current filter and order.
 */
#include "ui/registertableview.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace {

// The first column carries the register's first index as an int here; the other columns carry
// their text.
constexpr int kSortRole = Qt::UserRole;
// The flag is set only on each row's first column, where filterAcceptsRow reads it.
constexpr int kDiffersRole = Qt::UserRole + 1;

// Hides the rows whose registers are equal while "differences only" is on.
class DifferencesFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setDifferencesOnly(bool on)
    {
        m_differencesOnly = on;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // The flag is read from column 0 of the source row. With the filter off, every row passes.
        return !m_differencesOnly || sourceModel()->index(row, 0, parent).data(kDiffersRole).toBool();
    }

private:
    bool m_differencesOnly = false;
};

} // namespace

RegisterTableView::RegisterTableView(QWidget *parent)
    : QWidget(parent)
    , m_model(new QStandardItemModel(this))
    , m_proxy(new DifferencesFilter(this))
    , m_view(new QTableView(this))
{
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(kSortRole);
    m_view->setObjectName(QStringLiteral("registerTable"));
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void RegisterTableView::setContent(
    const QStringList &headers, const QList<QStringList> &rows, const QList<bool> &differs)
{
    // clear also removes the header labels, so they are set again right after.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(headers);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<QStandardItem *> items;
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            // For example, "12,3" sorts as 12. A first section that is not a number gives 0.
            auto *item = new QStandardItem(rows[r][c]);
            // The register column sorts by its first index, not as text
            // ("9" before "10").
            item->setData(
                c == 0 ? QVariant(rows[r][c].section(QLatin1Char(','), 0, 0).toInt()) : rows[r][c], kSortRole);
            items << item;
        }
        // A missing flag counts as differing, so a short or empty differs list hides no rows.
        if (!items.isEmpty())
            items.first()->setData(differs.value(r, true), kDiffersRole);
        m_model->appendRow(items);
    }
    // Each new content resets the order to the register column, ascending.
    m_view->sortByColumn(0, Qt::AscendingOrder);
    m_view->resizeColumnsToContents();
}

void RegisterTableView::setDifferencesOnly(bool on)
{
    static_cast<DifferencesFilter *>(m_proxy)->setDifferencesOnly(on);
}

QStringList RegisterTableView::headers() const
{
    QStringList out;
    for (int c = 0; c < m_model->columnCount(); ++c)
        out << m_model->headerData(c, Qt::Horizontal).toString();
    return out;
}

QList<QStringList> RegisterTableView::shownRows() const
{
    QList<QStringList> out;
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_proxy->columnCount(); ++c)
            row << m_proxy->index(r, c).data().toString();
        out << row;
    }
    return out;
}

QString RegisterTableView::copyText() const
{
    std::set<int> selected;
    // Selected rows are proxy rows, the same numbering shownRows uses, so r below matches them.
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        selected.insert(index.row());
    const QList<QStringList> rows = shownRows();
    QStringList lines {headers().join(QLatin1Char('\t'))};
    for (int r = 0; r < int(rows.size()); ++r) {
        if (selected.empty() || selected.count(r))
            lines << rows[r].join(QLatin1Char('\t'));
    }
    // The text ends with a newline after the last line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void RegisterTableView::copy() const
{
    QApplication::clipboard()->setText(copyText());
}
