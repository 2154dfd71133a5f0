/*
 * Runs a backup restore from a modal dialog. The user picks a configuration file and, optionally,
 * a logo. The BackupRestore job reads the controller, plans the changes and waits; Restore writes
 * after a confirmation. planReady fills the change table, and stepChanged updates buttons and
 * status through showState. Closing during a write asks first, and closing while the job is busy
 * cancels it.
 */
#include "ui/restorewindow.h"

#include "device/registerlist.h"
#include "link/codec.h"
#include "link/devicelink.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kConfigFilter = QStringLiteral("Config files{*.cfg)|*.cfg");
const QString kLogoFilter = QStringLiteral("Logo definition files{*.lgo)|*.lgo");

// Cells can be selected but not edited.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

RestoreWindow::RestoreWindow(DeviceLink &link, Dialogs &dialogs, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_title(title)
    , m_job(link)
    , m_configEdit(new QLineEdit(this))
    , m_logoEdit(new QLineEdit(this))
    , m_chooseConfig(new QPushButton(tr("Choose..."), this))
    , m_chooseLogo(new QPushButton(tr("Choose..."), this))
    , m_otherUnit(new QCheckBox(tr("The backup is from another unit"), this))
    , m_table(new QTableWidget(0, 4, this))
    , m_status(new QLabel(this))
    , m_restore(new QPushButton(tr("Restore"), this))
    , m_close(new QPushButton(tr("Close"), this))
{
    setObjectName(QStringLiteral("RestoreWindow"));
    setModal(true);
    setWindowTitle(tr("Restore Backup"));
    m_configEdit->setObjectName(QStringLiteral("ConfigPath"));
    m_logoEdit->setObjectName(QStringLiteral("LogoPath"));
    m_chooseConfig->setObjectName(QStringLiteral("ChooseConfig"));
    m_chooseLogo->setObjectName(QStringLiteral("ChooseLogo"));
    m_otherUnit->setObjectName(QStringLiteral("OtherUnit"));
    m_table->setObjectName(QStringLiteral("Changes"));
    m_status->setObjectName(QStringLiteral("Status"));
    m_restore->setObjectName(QStringLiteral("CommandRestore"));
    m_close->setObjectName(QStringLiteral("CommandClose"));
    m_configEdit->setReadOnly(true);
    m_logoEdit->setReadOnly(true);
    m_logoEdit->setPlaceholderText(tr("No logo is written"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table->setHorizontalHeaderLabels({tr("Register"), tr("Name"), tr("Controller"), tr("Backup")});
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *files = new QGridLayout;
    files->addWidget(new QLabel(tr("Configuration"), this), 0, 0);
    files->addWidget(m_configEdit, 0, 1);
    files->addWidget(m_chooseConfig, 0, 2);
    files->addWidget(new QLabel(tr("Logo"), this), 1, 0);
    files->addWidget(m_logoEdit, 1, 1);
    files->addWidget(m_chooseLogo, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addWidget(m_otherUnit);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(600, 480);

    connect(m_chooseConfig, &QPushButton::clicked, this, &RestoreWindow::chooseBackup);
    connect(m_chooseLogo, &QPushButton::clicked, this, &RestoreWindow::chooseLogo);
    connect(m_otherUnit, &QCheckBox::toggled, &m_job, &BackupRestore::setOtherUnit);
    connect(m_restore, &QPushButton::clicked, this, &RestoreWindow::restoreClicked);
    connect(m_close, &QPushButton::clicked, this, &RestoreWindow::reject);
    connect(&m_job, &BackupRestore::planReady, this, &RestoreWindow::showPlan);
    connect(&m_job, &BackupRestore::stepChanged, this, &RestoreWindow::showState);

    // The restore owns the link's sequences: the main window's page does not
    // refresh itself at their end.
    m_link.setCompletionSuppressed([] { return true; });
    showState();
}

RestoreWindow::~RestoreWindow()
{
    m_job.stopTimer();
    // An empty function lifts the suppression set in the constructor, once the job's timer has
    // stopped.
    m_link.setCompletionSuppressed({});
}

bool RestoreWindow::chooseBackup()
{
    // A backup can be chosen when the job is idle or waiting for confirmation. In any other busy
    // step the running job is left alone.
    if (m_job.isBusy() && m_job.step() != BackupRestore::kAwaitConfirmation)
        return false;
    const QString config = m_dialogs.openFileName(this, kConfigFilter);
    // A cancelled file dialog leaves the current restore as it is.
    if (config.isEmpty())
        return false;
    const QFileInfo info(config);
    // A logo with the same base name beside the configuration is taken along. For example,
    // choosing "/b/unit.cfg" also takes "/b/unit.lgo" if that file exists; otherwise no logo is
    // written.
    const QString besideIt = info.dir().filePath(info.completeBaseName() + QStringLiteral(".lgo"));
    startWith(config, QFileInfo::exists(besideIt) ? besideIt : QString());
    return true;
}

void RestoreWindow::chooseLogo()
{
    if (m_job.isBusy() && m_job.step() != BackupRestore::kAwaitConfirmation)
        return;
    const QString logo = m_dialogs.openFileName(this, kLogoFilter);
    // A logo counts only together with a configuration: without one the choice is dropped, and
    // with one the restore starts over with both files.
    if (!logo.isEmpty() && !m_configPath.isEmpty())
        startWith(m_configPath, logo);
}

void RestoreWindow::startWith(const QString &configPath, const QString &logoPath)
{
    m_configPath = configPath;
    m_logoPath = logoPath;
    m_configEdit->setText(configPath);
    m_logoEdit->setText(logoPath);
    // The old plan's rows are removed; showPlan fills the table again once the new plan is ready.
    m_table->setRowCount(0);
    // The running job is restarted: its timer stops, start gets the source read from both files
    // and the check box's state, and then the timer runs again.
    m_job.stopTimer();
    m_job.start(readRestoreSource(configPath, logoPath), m_otherUnit->isChecked());
    m_job.startTimer();
    showState();
}

void RestoreWindow::showPlan()
{
    const RestorePlan &plan = m_job.plan();
    m_table->setRowCount(int(plan.changes.size()));
    for (int row = 0; row < int(plan.changes.size()); ++row) {
        const RestoreChange &change = plan.changes[row];
        // The register index is shown as two upper-case hex digits, so 10 shows as "0A" and 255 as
        // "FF".
        m_table->setItem(row, 0, cell(QStringLiteral("%1").arg(change.index, 2, 16, QLatin1Char('0')).toUpper()));
        m_table->setItem(row, 1, cell(change.name));
        m_table->setItem(row, 2, cell(codec::HexLong(change.controller)));
        m_table->setItem(row, 3, cell(codec::HexLong(change.backup)));
    }
    showState();
}

void RestoreWindow::showState()
{
    const int16_t step = m_job.step();
    // This is the same rule that chooseBackup and chooseLogo check.
    const bool choosing = !m_job.isBusy() || step == BackupRestore::kAwaitConfirmation;
    m_chooseConfig->setEnabled(choosing);
    m_chooseLogo->setEnabled(choosing && !m_configPath.isEmpty());
    m_otherUnit->setEnabled(choosing);
    // Restore can be clicked only while a plan that was not refused waits for confirmation.
    m_restore->setEnabled(step == BackupRestore::kAwaitConfirmation && !m_job.plan().refused());

    // The status is the job's text for its step, except in the two cases below that replace it.
    QString status = m_job.stepText();
    if (step == BackupRestore::kAwaitConfirmation && !m_job.plan().refused()) {
        const RestorePlan &plan = m_job.plan();
        QStringList lines;
        // The logo clause is added only when the plan has a logo. For example, 40 registers with 3
        // changes and no logo read "Restore writes 40 registers (3 of them change, listed above),
        // stores them ...".
        lines << tr("Restore writes %1 registers (%2 of them change, listed above)%3, stores them (\":SP#\"), "
                    "restarts the controller (\":SR#\") and reads everything back.")
                     .arg(plan.registers.size())
                     .arg(plan.changes.size())
                     .arg(!plan.logo ? QString() : tr(" and %1 logo entries").arg(ReadBack::kLogoEntries));
        if (!plan.keptOwn.isEmpty())
            lines << tr("The unit's own registers %1 are not written.").arg(hexRegisterList(plan.keptOwn));
        if (!plan.notInFile.isEmpty())
            lines << tr("The file does not hold registers %1; they are not written.")
                         .arg(hexRegisterList(plan.notInFile));
        status = lines.join(QLatin1Char('\n'));
    } else if (step == BackupRestore::kIdle) {
        status = tr("Choose the backup to write into the controller.");
    }
    m_status->setText(status);
}

void RestoreWindow::restoreClicked()
{
    // Answering no leaves the job waiting for confirmation, so Restore stays enabled.
    if (!m_dialogs.question(this, QMessageBox::Warning, m_title,
            tr("Write the backup into the controller? Its configuration is replaced by the backup's."), false))
        return;
    m_job.confirm();
    showState();
}

// Escape and the close button come here. Before the first write nothing has
// changed; while writing, the controller would be left half restored.
void RestoreWindow::reject()
{
    const int16_t step = m_job.step();
    // Reading and waiting for confirmation write nothing, so closing in those steps does not ask.
    const bool writing = m_job.isBusy() && step != BackupRestore::kRead && step != BackupRestore::kAwaitConfirmation;
    if (writing
        && !m_dialogs.question(this, QMessageBox::Warning, m_title,
            tr("The backup is being written. If you close now, the controller may be left with part of it. Close "
               "anyway?"),
            false))
        return;
    // A busy job is cancelled in any step, including reading or waiting, before the dialog closes.
    if (m_job.isBusy())
        m_job.cancel();
    QDialog::reject();
}
