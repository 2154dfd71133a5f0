/*
 * Shows the journal read from a file in a read-only table, lets the user narrow the rows by serial
 * number, and writes the rows shown to a CSV file. reload() reads the file and keeps all entries
 * in m_entries. showEntries() filters those entries into m_shown and rebuilds the table from them,
 * and exportCsv() writes m_shown. Typing in the filter therefore only runs showEntries() again;
 * the file is read only by reload().
 */
#include "ui/journalwindow.h"

#include "app/atomicfile.h"
#include "files/journal.h"
#include "files/journalview.h"
#include "ui/dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCsvFilter = QStringLiteral("CSV files{*.csv)|*.csv");

} // namespace

JournalWindow::JournalWindow(
    const QString &journalPath, const QString &connectedSerial, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_path(journalPath)
    , m_connectedSerial(connectedSerial)
    , m_dialogs(dialogs)
    , m_serial(new QLineEdit(this))
    , m_table(new QTableWidget(this))
    , m_warnings(new QLabel(this))
    , m_reload(new QPushButton(tr("Reload"), this))
    , m_export(new QPushButton(tr("Export CSV..."), this))
    , m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(tr("Journal"));
    m_serial->setObjectName(QStringLiteral("serialFilter"));
    m_serial->setPlaceholderText(tr("Serial number, e.g. K-1234"));
    m_serial->setClearButtonEnabled(true);
    m_table->setObjectName(QStringLiteral("journalTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_warnings->setObjectName(QStringLiteral("journalWarnings"));
    m_warnings->setWordWrap(true);
    m_export->setObjectName(QStringLiteral("exportCsv"));

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(tr("Serial:"), this));
    filter->addWidget(m_serial, 1);
    filter->addWidget(m_reload);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_warnings);
    layout->addLayout(buttons);
    resize(1000, 500);

    // Each change of the filter text rebuilds the table from the entries already read, without
    // reading the file again.
    connect(m_serial, &QLineEdit::textChanged, this, &JournalWindow::showEntries);
    connect(m_reload, &QPushButton::clicked, this, &JournalWindow::reload);
    connect(m_export, &QPushButton::clicked, this, &JournalWindow::exportCsv);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    // Reading once here fills the table before the dialog is first shown.
    reload();
}

void JournalWindow::reload()
{
    const JournalContents contents = Journal(m_path).read();
    // historyFirst is given the connected serial, which is empty when no controller has been
    // identified.
    m_entries = historyFirst(contents.entries, m_connectedSerial);
    m_warnings->setText(contents.warnings.join(QLatin1Char('\n')));
    // The label takes up room only when reading produced warnings.
    m_warnings->setVisible(!contents.warnings.isEmpty());
    showEntries();
}

void JournalWindow::showEntries()
{
    // The serial is trimmed so that stray spaces do not hide matching rows; the second filter
    // field is left empty.
    m_shown = selectEntries(m_entries, {m_serial->text().trimmed(), {}});
    const QStringList columns = journalColumns();
    // clear() also drops the header labels, so the column count and labels are set again each
    // time.
    m_table->clear();
    m_table->setColumnCount(int(columns.size()));
    m_table->setHorizontalHeaderLabels(columns);
    m_table->setRowCount(int(m_shown.size()));
    for (int row = 0; row < m_shown.size(); ++row) {
        const QStringList cells = journalRow(m_shown[row]);
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // The tooltip shows the full text of each cell.
            item->setToolTip(cells[column]);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    // Export stays disabled while the filter lets no row through, so the export never writes a
    // file without rows.
    m_export->setEnabled(!m_shown.isEmpty());
}

void JournalWindow::exportCsv()
{
    // An empty path means the user cancelled the dialog, and nothing is written.
    const QString path = m_dialogs.saveFileName(this, kCsvFilter);
    if (path.isEmpty())
        return;
    QString error;
    // Only the rows that pass the filter are exported, not every entry in the journal.
    if (!WriteFileAtomically(path, journalCsv(m_shown), &error))
        m_dialogs.message(this, QMessageBox::Warning, windowTitle(),
            tr("The journal could not be exported to %1: %2").arg(path, error));
}
