#pragma once

#include "firmware/backuprestore.h"

#include <QDialog>

class Dialogs;
class DeviceLink;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Tools > Restore Backup: the user chooses a configuration file (and a logo
// file), the controller is read, the table shows what the restore changes
// (register, its name, the controller's value, the backup's), and "Restore"
// writes it. The work is BackupRestore's; this window shows its plan and
// state and forwards the choices.
class RestoreWindow : public QDialog
{
    Q_OBJECT
public:
    RestoreWindow(DeviceLink &link, Dialogs &dialogs, const QString &title, QWidget *parent = nullptr);
    ~RestoreWindow() override;

    // Reads the controller against these files (the window's Choose buttons
    // end here too).
    void startWith(const QString &configPath, const QString &logoPath);
    // Asks for the configuration file (the logo beside it, with the same
    // name, is taken when it exists); false when cancelled.
    bool chooseBackup();

    BackupRestore &job() { return m_job; }
    void reject() override;

private:
    void chooseLogo();
    void showPlan();
    void showState();
    void restoreClicked();

    DeviceLink &m_link;
    Dialogs &m_dialogs;
    QString m_title;
    BackupRestore m_job;
    QString m_configPath;
    QString m_logoPath;
    QLineEdit *m_configEdit;
    QLineEdit *m_logoEdit;
    QPushButton *m_chooseConfig;
    QPushButton *m_chooseLogo;
    QCheckBox *m_otherUnit;
    QTableWidget *m_table;
    QLabel *m_status;
    QPushButton *m_restore;
    QPushButton *m_close;
};
