#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// A read-only table of registers (the compare window, the load preview, a
// file shown without a controller): sortable by any column, the register
// column by its first index; rows that differ can be shown alone; the shown
// rows copy as tab-separated text.
class RegisterTableView : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterTableView(QWidget *parent = nullptr);

    // differs: one flag per row; rows without one count as differing.
    void setContent(const QStringList &headers, const QList<QStringList> &rows, const QList<bool> &differs = {});
    void setDifferencesOnly(bool on);

    QStringList headers() const;
    // The rows as shown: filtered and in the sorted order.
    QList<QStringList> shownRows() const;
    // The selected rows, or every shown row when none is selected, as lines
    // of tab-separated fields under the headers.
    QString copyText() const;
    void copy() const;

    QTableView *view() const { return m_view; }

private:
    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_view;
};
