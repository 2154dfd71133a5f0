/*
 * Runs one job on many serial ports at once. The user checks ports in the table and picks a job
 * with its file or folder; start then turns this into CliArgs for a FleetJob that a FleetRun
 * executes per port. The run reports each unit by index through unitChanged, which showUnit maps
 * to a table row through m_rows. The run ends with finished, after which a report can be saved.
 * While a run lasts, this window is the console router, errorSaid attaches messages to the unit on
 * their port, and the window cannot be closed.
 */
#include "ui/fleetwindow.h"

#include "cli/cliargs.h"
#include "cli/fleetjob.h"
#include "fleet/fleetreport.h"
#include "fleet/fleetrun.h"
#include "ui/dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The file name a unit gets in a folder: its serial number.
const QString kBySerial = QStringLiteral("{serial}.cfg");

// Only the two by-serial jobs take a folder. The rest take a file, except Identify, which takes
// nothing.
bool jobNeedsFolder(int job)
{
    return job == FleetWindow::SaveBySerial || job == FleetWindow::LoadBySerial;
}

// Identify and SaveBySerial only read from the controllers, so only these four jobs get the
// confirmation question in start.
bool jobChangesControllers(int job)
{
    return job == FleetWindow::LoadOneFile || job == FleetWindow::LoadBySerial || job == FleetWindow::Firmware
        || job == FleetWindow::Profile;
}

} // namespace

// The table gets one row per port, in the order given; rowOfPort later finds rows by port name.
FleetWindow::FleetWindow(const QList<PortEntry> &ports, const QString &portInUse, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_table(new QTableWidget(int(ports.size()), ColumnCount, this))
    , m_job(new QComboBox(this))
    , m_path(new QLineEdit(this))
    , m_browse(new QPushButton(tr("Browse..."), this))
    , m_profile(new QSpinBox(this))
    , m_start(new QPushButton(tr("Start"), this))
    , m_report(new QPushButton(tr("Save Report"), this))
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("fleetWindow"));
    setWindowTitle(tr("Fleet"));
    m_table->setObjectName(QStringLiteral("fleetTable"));
    m_table->setHorizontalHeaderLabels(
        {QString(), tr("Port"), tr("Serial Number"), tr("Product"), tr("Firmware"), tr("Progress"), tr("Outcome")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < ports.size(); ++row) {
        const PortEntry &entry = ports[row];
        auto *check = new QTableWidgetItem;
        const bool inUse = entry.name == portInUse;
        // The port this window already uses lacks ItemIsEnabled, so it cannot be checked from the
        // table and stays out of a run.
        check->setFlags(inUse ? Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Plug-in adapters are checked, as kalvenor-cli --all-ports takes them.
        check->setCheckState(
            entry.preferredDefault && !inUse && entry.name != QLatin1String("SIMULATOR") ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, Check, check);
        auto *port = new QTableWidgetItem(entry.name);
        port->setToolTip(entry.label());
        m_table->setItem(row, Port, port);
        // Every text column gets an item here, so the item() calls in start and showUnit find one.
        for (int column : {int(Serial), int(Product), int(FirmwareVersion), int(Outcome)})
            m_table->setItem(row, column, new QTableWidgetItem);
        if (inUse)
            m_table->item(row, Outcome)->setText(tr("in use by this window"));
        // The bar has no parent until setCellWidget hands it to the table.
        auto *bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(0);
        m_table->setCellWidget(row, Progress, bar);
    }
    m_table->resizeColumnsToContents();

    m_job->setObjectName(QStringLiteral("fleetJob"));
    // Each entry carries its job value as item data, which showJob, browse and start read back.
    m_job->addItem(tr("Identify"), Identify);
    m_job->addItem(tr("Save to a folder, one file per serial number"), SaveBySerial);
    m_job->addItem(tr("Load one file into every controller"), LoadOneFile);
    m_job->addItem(tr("Load from a folder, one file per serial number"), LoadBySerial);
    m_job->addItem(tr("Firmware Update"), Firmware);
    m_job->addItem(tr("Profile from a profile file"), Profile);
    m_path->setObjectName(QStringLiteral("fleetPath"));
    m_profile->setObjectName(QStringLiteral("fleetProfile"));
    m_profile->setRange(0, 9999);
    m_start->setObjectName(QStringLiteral("fleetStart"));
    m_report->setObjectName(QStringLiteral("fleetReport"));
    // Saving a report stays disabled until a run has finished.
    m_report->setEnabled(false);

    auto *jobRow = new QHBoxLayout;
    jobRow->addWidget(m_job);
    jobRow->addWidget(m_path, 1);
    jobRow->addWidget(m_browse);
    jobRow->addWidget(m_profile);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_report);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(jobRow);
    layout->addLayout(buttons);
    resize(900, 420);

    // The first addItem made item 0 current before this connection existed, so showJob is run once
    // by hand.
    connect(m_job, &QComboBox::currentIndexChanged, this, &FleetWindow::showJob);
    connect(m_browse, &QPushButton::clicked, this, &FleetWindow::browse);
    connect(m_start, &QPushButton::clicked, this, &FleetWindow::start);
    connect(m_report, &QPushButton::clicked, this, &FleetWindow::saveReport);
    showJob();
}

FleetWindow::~FleetWindow()
{
    // Drops this window as console router, as onFinished does at the end of a run.
    console::setRouter(nullptr);
}

bool FleetWindow::running() const
{
    // False before any run and once the run reports it has stopped.
    return m_run && m_run->running();
}

void FleetWindow::showJob()
{
    const int job = m_job->currentData().toInt();
    // Identify needs no path, and the profile number is shown only for the profile job.
    m_path->setVisible(job != Identify);
    m_browse->setVisible(job != Identify);
    m_profile->setVisible(job == Profile);
    m_path->setPlaceholderText(jobNeedsFolder(job) ? tr("Folder") : tr("File"));
}

void FleetWindow::browse()
{
    const int job = m_job->currentData().toInt();
    QString chosen;
    // Folders come from Qt's dialog directly, starting at the typed path, so they do not update
    // the remembered folder that m_dialogs keeps. Files go through m_dialogs, with a filter chosen
    // per job.
    if (jobNeedsFolder(job))
        chosen = QFileDialog::getExistingDirectory(this, m_job->currentText(), m_path->text());
    else if (job == Firmware)
        chosen = m_dialogs.openFileName(this, QStringLiteral("Firmware image|*.bin"));
    else if (job == Profile)
        chosen = m_dialogs.openFileName(this, QStringLiteral("Profile file|*.pro"));
    else
        chosen = m_dialogs.openFileName(this, QStringLiteral("Sensor Config files{*.cfg)|*.cfg"));
    // A cancelled dialog keeps the typed path. The path is shown with native separators, which
    // start converts back.
    if (!chosen.isEmpty())
        m_path->setText(QDir::toNativeSeparators(chosen));
}

QStringList FleetWindow::checkedPorts() const
{
    QStringList ports;
    // Ports are listed in table order, which is also the order they are handed to the run.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->item(row, Check)->checkState() == Qt::Checked)
            ports << m_table->item(row, Port)->text();
    }
    return ports;
}

int FleetWindow::rowOfPort(const QString &port) const
{
    // Returns the first row with that name, or -1 if there is none.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->item(row, Port)->text() == port)
            return row;
    }
    return -1;
}

bool FleetWindow::start()
{
    // Each early return leaves the table and the controls untouched.
    if (running())
        return false;
    const QStringList ports = checkedPorts();
    if (ports.isEmpty()) {
        m_dialogs.message(this, QMessageBox::Information, windowTitle(), tr("Check the ports to work on."));
        return false;
    }
    const int job = m_job->currentData().toInt();
    const QString path = QDir::fromNativeSeparators(m_path->text().trimmed());
    if (job != Identify && path.isEmpty()) {
        m_dialogs.message(this, QMessageBox::Information, windowTitle(), tr("Choose the file or folder first."));
        return false;
    }
    // Only jobs that write to controllers ask, with No as the default, for example "Firmware
    // Update on 3 controllers at once. Do you want to continue?".
    if (jobChangesControllers(job)
        && !m_dialogs.question(this, QMessageBox::Warning, windowTitle(),
            tr("%1 on %2 controllers at once. Do you want to continue?").arg(m_job->currentText()).arg(ports.size()),
            false))
        return false;

    CliArgs args;
    switch (job) {
    case Identify:
        args.command = QStringLiteral("identify");
        break;
    case SaveBySerial:
        args.command = QStringLiteral("save");
        // The by-serial jobs give a pattern inside the folder, so "C:/units" becomes
        // "C:/units/{serial}.cfg".
        args.operands = {QDir(path).filePath(kBySerial)};
        break;
    case LoadOneFile:
        args.command = QStringLiteral("load");
        args.operands = {path};
        break;
    case LoadBySerial:
        args.command = QStringLiteral("load");
        args.operands = {QDir(path).filePath(kBySerial)};
        break;
    case Firmware:
        // The questions the wizard asks on the way are answered as
        // kalvenor-cli --yes answers them: the user agreed to the update.
        args.command = QStringLiteral("firmware");
        args.operands = {path};
        args.yes = true;
        break;
    case Profile:
        args.command = QStringLiteral("profile");
        // The profile number travels as a second operand, in decimal.
        args.operands = {path, QString::number(m_profile->value())};
        break;
    }

    // m_rows maps a unit index to its table row. showUnit reads it by index, so it follows the
    // order of the ports passed to the run below.
    m_rows.clear();
    for (const QString &port : ports) {
        const int row = rowOfPort(port);
        m_rows << row;
        m_table->item(row, Outcome)->setText(QString());
        static_cast<QProgressBar *>(m_table->cellWidget(row, Progress))->setValue(0);
    }
    // A new run replaces the previous one. The job holds a reference to the run, so it is made
    // after it.
    m_run = std::make_unique<FleetRun>();
    m_fleetJob = std::make_unique<FleetJob>(args, *m_run);
    connect(m_run.get(), &FleetRun::unitChanged, this, &FleetWindow::showUnit);
    connect(m_run.get(), &FleetRun::finished, this, &FleetWindow::onFinished);
    // From here until onFinished, this window is the console router, and the controls that would
    // start or change a run are disabled.
    console::setRouter(this);
    m_start->setEnabled(false);
    m_report->setEnabled(false);
    m_job->setEnabled(false);
    m_summary->setText(tr("Working on %1 controllers...").arg(ports.size()));
    // The callback holds a plain pointer to m_fleetJob, which lives until the next start or the
    // window's destruction.
    m_run->start(ports, args.command, [job = m_fleetJob.get()](FleetUnit &unit) { return (*job)(unit); });
    return true;
}

void FleetWindow::showUnit(int index)
{
    const FleetUnit &unit = m_run->units()[std::size_t(index)];
    const int row = m_rows.value(index, -1);
    // A unit index with no mapped row is ignored.
    if (row < 0)
        return;
    m_table->item(row, Serial)->setText(unit.serial);
    m_table->item(row, Product)->setText(unit.product);
    QString firmware = unit.firmware;
    // A changed firmware shows both versions, as in "1.2 -> 1.3"; an empty or unchanged version
    // after shows only the first.
    if (!unit.firmwareAfter.isEmpty() && unit.firmwareAfter != unit.firmware)
        firmware += QStringLiteral(" -> ") + unit.firmwareAfter;
    m_table->item(row, FirmwareVersion)->setText(firmware);
    auto *bar = static_cast<QProgressBar *>(m_table->cellWidget(row, Progress));
    if (unit.finished()) {
        // A failed unit keeps its bar where it stopped, and its messages, one per line, become the
        // outcome's tooltip.
        bar->setValue(unit.exitCode == 0 ? 100 : bar->value());
        m_table->item(row, Outcome)->setText(unit.outcome());
        m_table->item(row, Outcome)->setToolTip(unit.messages.join(QLatin1Char('\n')));
    } else {
        // While the unit runs, the bar and the outcome show its own percent and progress text.
        bar->setValue(unit.percent);
        m_table->item(row, Outcome)->setText(unit.progress);
    }
}

void FleetWindow::onFinished()
{
    console::setRouter(nullptr);
    int failed = 0;
    // Any nonzero exit code counts as a failure; 2 failures out of 5 give "Done: 2 of 5
    // controllers failed.".
    for (const FleetUnit &unit : m_run->units())
        failed += unit.exitCode == 0 ? 0 : 1;
    m_summary->setText(failed == 0 ? tr("Done: every controller succeeded.")
                                   : tr("Done: %1 of %2 controllers failed.").arg(failed).arg(m_run->units().size()));
    m_start->setEnabled(true);
    m_report->setEnabled(true);
    m_job->setEnabled(true);
    emit runFinished();
}

void FleetWindow::saveReport()
{
    // Only a run that has finished can be reported.
    if (!m_run || running())
        return;
    QString path = m_dialogs.saveFileName(this, QStringLiteral("Report|*.json;*.csv"));
    if (path.isEmpty())
        return;
    // When checkPath returns a non-empty text, ".json" is appended, so "fleet" becomes
    // "fleet.json"; the new name is not checked again.
    if (!fleetreport::checkPath(path).isEmpty())
        path += QStringLiteral(".json");
    // write returns an empty text on success; any other text is shown as a critical message.
    const QString problem = fleetreport::write(path, m_run->units());
    if (!problem.isEmpty())
        m_dialogs.message(this, QMessageBox::Critical, windowTitle(), problem);
}

void FleetWindow::errorSaid(const QString &port, const QString &message)
{
    // Messages that arrive before any run are dropped. Otherwise the first unit on that port gets
    // the message, and a port outside the run is ignored.
    if (!m_run)
        return;
    for (std::size_t i = 0; i < m_run->units().size(); ++i) {
        if (m_run->units()[i].port == port) {
            m_run->unit(int(i)).messages << message;
            return;
        }
    }
}

// A run goes on until every port has ended: a controller left half-way
// through a load or an update is worse than a window that stays open.
void FleetWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open until every port has ended.
    if (running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FleetWindow::reject()
{
    // Escape during a run is swallowed the same way; once the run has ended, it closes the dialog.
    if (!running())
        QDialog::reject();
}
