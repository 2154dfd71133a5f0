/*
 * Runs the firmware update dialog. The UpdateWizard performs the steps, and this window shows its
 * step text, button caption, overall progress and the flash tool's output, refreshing them in
 * showState whenever the wizard emits changed. The wizard asks its questions, shows its messages
 * and gets its file choices through the Dialogs prompts set in the constructor. While the window
 * exists, the link's completion handling is suppressed; the destructor stops the wizard's timer
 * and then lifts that suppression. Closing goes through reject, which may ask first and then lets
 * the wizard shut down.
 */
#include "ui/firmwarewindow.h"

#include "link/devicelink.h"
#include "ui/dialogs.h"
#include "ui/flashoutputview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kImageFilter = QStringLiteral("Sensor Firmware{*.bin)|*.bin");

} // namespace

// m_ownRunner is declared before m_wizard, so it is already built when the wizard takes a
// reference to it in place of a null setup.runner.
Form2::Form2(DeviceLink &link, Dialogs &dialogs, Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_texts(setup.texts)
    , m_title(setup.texts(101))
    , m_wizard(link, setup.runner ? *setup.runner : m_ownRunner, setup.texts)
    , m_picture(new QLabel(this))
    , m_label3(new QLabel(this))
    , m_label1(new QLabel(this))
    , m_backupLabel(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_output(new FlashOutputView(this))
    , m_command2(new QPushButton(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("Form2"));
    setModal(true);
    setWindowTitle(setup.texts(7000));
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_backupLabel->setObjectName(QStringLiteral("LabelBackup"));
    m_progress->setObjectName(QStringLiteral("UpdateProgress"));
    // The range is per mille so the wizard's fraction keeps more resolution than whole percent;
    // the bar still shows its text as a percentage.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%p%"));
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_cancel->setObjectName(QStringLiteral("CommandCancel"));
    m_label3->setWordWrap(true);
    m_label1->setWordWrap(true);
    m_backupLabel->setWordWrap(true);
    m_label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backupLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label3->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_picture->setText(QStringLiteral("\u26A1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(QStringLiteral("font-size: 40px;"));
    m_cancel->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(m_label3);
    layout->addWidget(m_label1);
    layout->addWidget(m_backupLabel);
    layout->addWidget(m_progress);
    layout->addWidget(m_output, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    // Only callbacks that are set and a non-empty folder are passed on; otherwise the wizard keeps
    // its own defaults.
    if (setup.noLogoWrite)
        m_wizard.setNoLogoWrite(setup.noLogoWrite);
    if (setup.flashPort)
        m_wizard.setFlashPort(setup.flashPort);
    if (!setup.backupFolder.isEmpty())
        m_wizard.setBackupFolder(setup.backupFolder);
    // The four prompts, in order: a yes/no question with Yes as the default, an information
    // message, the firmware image to open, and the configuration file to restore. An empty path
    // from the open dialogs means cancelled.
    m_wizard.setPrompts({
        [this](
            const QString &question) { return m_dialogs.question(this, QMessageBox::NoIcon, m_title, question, true); },
        [this](const QString &text) { m_dialogs.message(this, QMessageBox::Information, m_title, text); },
        [this] { return m_dialogs.openFileName(this, kImageFilter); },
        [this](const QString &suggested) {
            // A suggested backup is used only after a Yes. No, or having no suggestion, falls
            // through to choosing a configuration file.
            if (!suggested.isEmpty()
                && m_dialogs.question(this, QMessageBox::Question, m_title,
                    tr("Restore the newest backup of this unit, %1? (No chooses another file.)").arg(suggested), true))
                return suggested;
            return m_dialogs.openFileName(this, QStringLiteral("Config files{*.cfg)|*.cfg"));
        },
    });

    connect(m_command2, &QPushButton::clicked, &m_wizard, &UpdateWizard::Command2_Click);
    connect(m_cancel, &QPushButton::clicked, this, &Form2::cancelClicked);
    connect(&m_wizard, &UpdateWizard::changed, this, &Form2::showState);
    connect(&m_wizard, &UpdateWizard::exitClicked, this, &QDialog::accept);
    // Changing a window flag hides a visible widget, so show() is called again to bring it back,
    // now on top.
    connect(&m_wizard, &UpdateWizard::topmostRequested, this, [this] {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    });
    connect(&m_wizard, &UpdateWizard::flashCommandStarted, m_output, &FlashOutputView::addCommand);
    connect(&m_wizard, &UpdateWizard::flashOutputLine, m_output, &FlashOutputView::addLine);
    connect(&m_wizard, &UpdateWizard::flashProgress, m_output, &FlashOutputView::showProgress);
    connect(&m_wizard, &UpdateWizard::progressChanged, m_progress,
        [this](double fraction) { m_progress->setValue(int(fraction * 1000)); });

    // While the wizard owns the link's sequences, the main window's page
    // does not refresh itself at their end.
    m_link.setCompletionSuppressed([] { return true; });
    // The wizard's first state is loaded and shown before its timer starts ticking.
    Form_Load();
    m_wizard.startTimer(setup.timeScale);
}

Form2::~Form2()
{
    // Stops the timer first, then hands completion handling back by setting an empty callback.
    m_wizard.stopTimer();
    m_link.setCompletionSuppressed({});
}

void Form2::Form_Load()
{
    m_label3->setText(m_texts(7010));
    m_wizard.Form_Load();
    showState();
}

void Form2::showState()
{
    m_label1->setText(m_wizard.Label1());
    m_command2->setText(m_wizard.Command2Caption());
    m_command2->setEnabled(m_wizard.Command2Enabled());
    // Cancel is shown while either test reports flashing: the wizard's isFlashing() or its
    // kFlashing state.
    m_cancel->setVisible(m_wizard.isFlashing() || m_wizard.UpdateState == UpdateWizard::kFlashing);
    const BackupFiles &backup = m_wizard.backup();
    // The backup line is set once a configuration path exists and is not cleared by later states.
    if (!backup.configPath.isEmpty()) {
        m_backupLabel->setText(tr("Configuration saved to %1").arg(backup.configPath) + QLatin1Char('\n')
            + tr("Logo saved to %1").arg(backup.logoPath));
    }
}

// The boot loader stays in the processor's ROM, so a stopped run can be
// flashed again; still, the user confirms first.
void Form2::cancelClicked()
{
    // Does nothing outside flashing. The stop question defaults to No, and only Yes cancels.
    if (!m_wizard.isFlashing())
        return;
    if (m_dialogs.question(this, QMessageBox::Warning, m_title,
            tr("Stop bossac? The controller stays in its boot loader and can be flashed again."), false))
        m_wizard.cancelFlashing();
}

// Escape, the title bar's close button and close() all come here.
void Form2::reject()
{
    // Asks only when the wizard reports that closing needs confirmation, with No as the default;
    // declining leaves the dialog open.
    if (m_wizard.closeNeedsConfirmation()
        && !m_dialogs.question(this, QMessageBox::Warning, m_title,
            tr("The controller is in its boot loader or its configuration is being restored. If you close now, it "
               "may be left without firmware or without its configuration (the backup files keep it). Close anyway?"),
            false))
        return;
    // The wizard shuts down before the dialog itself is rejected.
    m_wizard.closeDown();
    QDialog::reject();
}
