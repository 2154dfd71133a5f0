#pragma once

#include "cli/console.h"
#include "link/portlist.h"

#include <QDialog>
#include <memory>

class Dialogs;
class FleetRun;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Tools > Fleet: one job on many controllers at once, through the same
// runner as kalvenor-cli's several ports (FleetRun with FleetJob). A row per
// port with a check box and the identity as each controller answers; one job
// for the checked rows; a progress bar and the outcome per row; the report
// as JSON or CSV. The port this window holds open is listed but not offered.
class FleetWindow : public QDialog, private console::Router
{
    Q_OBJECT
public:
    enum Job { Identify, SaveBySerial, LoadOneFile, LoadBySerial, Firmware, Profile };
    enum Column { Check, Port, Serial, Product, FirmwareVersion, Progress, Outcome, ColumnCount };

    FleetWindow(const QList<PortEntry> &ports, const QString &portInUse, Dialogs &dialogs, QWidget *parent = nullptr);
    ~FleetWindow() override;

    // The controls, for tests and for the buttons.
    QTableWidget *table() const { return m_table; }
    QComboBox *jobBox() const { return m_job; }
    QLineEdit *pathEdit() const { return m_path; }
    QSpinBox *profileNumber() const { return m_profile; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *reportButton() const { return m_report; }
    bool running() const;

    // Runs the chosen job on the checked rows; false when nothing runs
    // (no row checked, no file chosen, not confirmed).
    bool start();
    // Asks for a file name and writes the last run's report there.
    void saveReport();

signals:
    void runFinished();

protected:
    void closeEvent(class QCloseEvent *event) override;
    void reject() override;

private:
    void errorSaid(const QString &port, const QString &message) override;
    void beforeLine() override { }
    void afterLine() override { }
    bool writesStreams() const override { return false; }

    void browse();
    void showJob();
    QStringList checkedPorts() const;
    void showUnit(int row);
    void onFinished();
    int rowOfPort(const QString &port) const;

    Dialogs &m_dialogs;
    QTableWidget *m_table;
    QComboBox *m_job;
    QLineEdit *m_path;
    QPushButton *m_browse;
    QSpinBox *m_profile;
    QPushButton *m_start;
    QPushButton *m_report;
    QLabel *m_summary;
    std::unique_ptr<FleetRun> m_run;
    std::unique_ptr<class FleetJob> m_fleetJob;
    // The rows of the run's units, in order.
    QList<int> m_rows;
};
