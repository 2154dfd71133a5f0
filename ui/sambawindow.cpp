/*
 * Form4 turns its file field and check boxes into settings for a LowLevelFlash, which builds and
 * runs the flash command line. The output view is fed straight from the flash object's signals.
 * Options are copied from the boxes at each build or run, not when a box is toggled. The user may
 * edit the built command line, and the edited text is what runs; while a run goes on, the mode and
 * run buttons stay disabled.
 */
#include "ui/sambawindow.h"

#include "ui/dialogs.h"
#include "ui/flashoutputview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kImageFilter = QStringLiteral("Sensor Firmware{*.bin)|*.bin");

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The window's own runner serves only when the setup brings none, and m_ownRunner is declared
// before m_flash, so it already exists when the flash object takes a reference to it.
Form4::Form4(DeviceLink &link, Dialogs &dialogs, Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_title(setup.title)
    , m_flash(link, setup.runner ? *setup.runner : m_ownRunner)
    , m_command1(button(QStringLiteral("Command1"), QStringLiteral("Put Device into SAMBA Mode"), this))
    , m_text2(new QLineEdit(this))
    , m_command3(button(QStringLiteral("Command3"), QStringLiteral("browse"), this))
    , m_erase(checkBox(QStringLiteral("CheckErase"), QStringLiteral("Erase All"), true))
    , m_verify(checkBox(QStringLiteral("CheckVerify"), QStringLiteral("Verify"), true))
    , m_boot(checkBox(QStringLiteral("CheckBoot"), QStringLiteral("Boot from Flash"), true))
    , m_bod(checkBox(QStringLiteral("CheckBOD"), QStringLiteral("Brownout Detect"), false))
    , m_bor(checkBox(QStringLiteral("CheckBOR"), QStringLiteral("Brownout Reset"), false))
    , m_lock(checkBox(QStringLiteral("CheckLock"), QStringLiteral("Lock"), false))
    , m_security(checkBox(QStringLiteral("CheckSecurity"), QStringLiteral("Security"), false))
    , m_command2(button(QStringLiteral("Command2"), QStringLiteral("Build Shell Command"), this))
    , m_text1(new QLineEdit(this))
    , m_command4(button(QStringLiteral("Command4"), QStringLiteral("Execute Shell Command"), this))
    , m_output(new FlashOutputView(this))
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("SAMBA"));
    setModal(true);
    // Only a set function replaces the flash object's port lookup; an empty one leaves it alone.
    if (setup.flashPort)
        m_flash.setFlashPort(setup.flashPort);
    m_text2->setObjectName(QStringLiteral("Text2"));
    // Read-only, so the file is set only through the browse button.
    m_text2->setReadOnly(true);
    m_text1->setObjectName(QStringLiteral("Text1"));

    auto *frame2 = new QGroupBox(QStringLiteral("File"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto *fileRow = new QHBoxLayout(frame2);
    fileRow->addWidget(m_text2, 1);
    fileRow->addWidget(m_command3);

    auto *frame1 = new QGroupBox(QStringLiteral("Write Options"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto *options = new QGridLayout(frame1);
    const QList<QCheckBox *> boxes {m_erase, m_verify, m_boot, m_bod, m_bor, m_lock, m_security};
    // Four boxes per row: with seven boxes, index 5 (Lock) lands at row 1, column 1, so Erase
    // through Brownout Detect fill row 0 and Brownout Reset, Lock and Security fill row 1.
    for (int i = 0; i < boxes.size(); ++i)
        options->addWidget(boxes[i], i / 4, i % 4);

    // The command line gets the window's whole width: it is long, and the
    // user reads it before running it.
    auto *commandButtons = new QHBoxLayout;
    commandButtons->addStretch(1);
    commandButtons->addWidget(m_command2);
    commandButtons->addWidget(m_command4);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_command1);
    layout->addWidget(frame2);
    layout->addWidget(frame1);
    layout->addWidget(m_text1);
    layout->addLayout(commandButtons);
    layout->addWidget(m_output, 1);
    resize(620, 420);

    connect(m_command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(m_command4, &QPushButton::clicked, this, &Form4::Command4_Click);
    // Only the end of a run passes through the window, which re-enables its buttons and shows the
    // result; everything else goes straight to the output view.
    connect(&m_flash, &LowLevelFlash::commandStarted, m_output, &FlashOutputView::addCommand);
    connect(&m_flash, &LowLevelFlash::outputLine, m_output, &FlashOutputView::addLine);
    connect(&m_flash, &LowLevelFlash::progress, m_output, &FlashOutputView::showProgress);
    connect(&m_flash, &LowLevelFlash::finished, this,
        [this](bool ok, const QString &message) { runFinished(ok, message); });
}

QCheckBox *Form4::checkBox(const QString &name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

void Form4::Command1_Click()
{
    // The power-cycle notice appears only when the flash object reports success.
    if (m_flash.Command1_Click())
        m_dialogs.message(this, QMessageBox::Information, m_title, LowLevelFlash::kPowerCycleText);
}

void Form4::Command3_Click()
{
    const QString chosen = m_dialogs.openFileName(this, kImageFilter);
    // A cancelled dialog keeps the earlier file, and the field shows whichever name is current.
    if (!chosen.isEmpty())
        m_flash.fileName = chosen;
    m_text2->setText(m_flash.fileName);
}

void Form4::takeOptions()
{
    FlashOptions &o = m_flash.options;
    o.erase = m_erase->checkState() == Qt::Checked;
    o.verify = m_verify->checkState() == Qt::Checked;
    o.boot = m_boot->checkState() == Qt::Checked;
    o.brownoutDetect = m_bod->checkState() == Qt::Checked;
    o.brownoutReset = m_bor->checkState() == Qt::Checked;
    o.security = m_security->checkState() == Qt::Checked;
    // Only the lock box maps all three check states; for the other boxes a partially checked state
    // counts as off.
    switch (m_lock->checkState()) {
    case Qt::Unchecked:
        o.lock = FlashOptions::Unchecked;
        break;
    case Qt::Checked:
        o.lock = FlashOptions::Checked;
        break;
    case Qt::PartiallyChecked:
        o.lock = FlashOptions::Greyed;
        break;
    }
}

void Form4::Command2_Click()
{
    // Options are copied first, so the command reflects the boxes at the moment of the click; the
    // result lands in the editable command line.
    takeOptions();
    m_flash.Command2_Click();
    m_text1->setText(m_flash.Text1);
}

void Form4::Command4_Click()
{
    takeOptions();
    // The text in the field replaces the built command, so any edits the user made are what runs.
    m_flash.Text1 = m_text1->text();
    // With no file chosen, or a run already going, the click does nothing and shows nothing.
    if (m_flash.fileName.isEmpty() || m_flash.isRunning())
        return;
    // Each risk question for this command line must be answered yes, with no as the default; the
    // first no abandons the run before the output is cleared.
    for (const QString &question : LowLevelFlash::riskQuestions(m_flash.Text1)) {
        if (!m_dialogs.question(this, QMessageBox::Warning, m_title, question, false))
            return;
    }
    m_output->clear();
    // The buttons are disabled only when the run actually started.
    if (m_flash.Command4_Click())
        setRunning(true);
}

// While bossac has the port, neither ":SAMBA#" nor a second run may reach it.
void Form4::setRunning(bool running)
{
    m_command1->setEnabled(!running);
    m_command4->setEnabled(!running);
}

// The ok flag is unused; only the message is shown.
void Form4::runFinished(bool, const QString &message)
{
    setRunning(false);
    // When reject() stopped the run, the window is closing and no result box follows.
    if (m_closing)
        return;
    m_dialogs.message(this, QMessageBox::Information, m_title, message);
}

// A run stopped half-way leaves the flash erased but the boot loader in
// ROM: the user may flash again, but is asked first. Escape, the title
// bar's close button and close() all come here.
void Form4::reject()
{
    if (m_flash.isRunning()) {
        if (!m_dialogs.question(this, QMessageBox::Warning, m_title,
                tr("bossac is still flashing the controller. Stop it and close?"), false))
            return;
        // Set before cancel(), so runFinished skips the result box whenever the finished signal
        // arrives.
        m_closing = true;
        m_flash.cancel();
    }
    QDialog::reject();
}
