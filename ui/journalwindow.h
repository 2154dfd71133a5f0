#pragma once

#include "files/journalentry.h"

#include <QDialog>
#include <QList>

class Dialogs;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Tools > Journal: the commissioning journal, newest first with the history
// of the connected controller ahead of the rest, a filter by serial number
// and an export of the rows shown as CSV. It reads the journal when opened
// and when asked to; it writes nothing but the export.
class JournalWindow : public QDialog
{
    Q_OBJECT
public:
    // connectedSerial: the serial of the controller on the port ("K-1234"),
    // empty when none has been identified.
    JournalWindow(
        const QString &journalPath, const QString &connectedSerial, Dialogs &dialogs, QWidget *parent = nullptr);

    // Reads the journal again and shows what the filter lets through.
    void reload();
    void exportCsv();

    const QList<JournalEntry> &shownEntries() const { return m_shown; }

private:
    void showEntries();

    QString m_path;
    QString m_connectedSerial;
    Dialogs &m_dialogs;
    QList<JournalEntry> m_entries;
    QList<JournalEntry> m_shown;
    QLineEdit *m_serial;
    QTableWidget *m_table;
    QLabel *m_warnings;
    QPushButton *m_reload;
    QPushButton *m_export;
    QPushButton *m_close;
};
