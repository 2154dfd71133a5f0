#pragma once

#include <QDialog>

class QListWidget;
struct RegisterTables;

// Form6, the memory list: every value of the R set ("Nonvol") or the N set
// ("flash") with its class, index and HexLong value, one per line. It shows
// the tables as the last reads left them and reads nothing itself; opening it
// lists RTable.
class Form6 : public QDialog
{
    Q_OBJECT
public:
    explicit Form6(const RegisterTables &tables, QWidget *parent = nullptr);

    void Command1_Click(); // "Nonvol": RTable
    void Command2_Click(); // "flash": NTable

private:
    const RegisterTables &m_tables;
    QListWidget *m_list;
};
