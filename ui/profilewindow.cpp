/*
 * Hosts the profile wizard in a modal dialog: the wizard holds the state and decides, the dialog
 * mirrors it and forwards input. Clicks, the combo's selection and the timer's ticks go to the
 * wizard. Each changed signal runs showState, which copies the wizard's texts, enabled states and
 * visibility into the widgets and grows the window. The wizard's questions are answered through
 * Dialogs. Form_Load starts the timer after all connections; reject stops it.
 */
#include "ui/profilewindow.h"

#include "ui/pathfield.h"

#include "app/session.h"
#include "files/profilebackup.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// None, and any value the switch does not name, gives a box with no icon.
QMessageBox::Icon boxIcon(ProfileWizard::Icon icon)
{
    switch (icon) {
    case ProfileWizard::Icon::Exclamation:
        return QMessageBox::Warning;
    case ProfileWizard::Icon::Stop:
        return QMessageBox::Critical;
    case ProfileWizard::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// This builds a sunken horizontal rule. showState shows both rules only together with Label2.
QFrame *makeLine(const QString &name, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

Form3::Form3(AppSession &session, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_command2(new QPushButton(this))
    , m_command1(new QToolButton(this))
    , m_combo(new QComboBox(this))
    , m_label1(new QLabel(this))
    , m_label2(new QLabel(this))
    , m_line1(makeLine(QStringLiteral("Line1"), this))
    , m_line2(makeLine(QStringLiteral("Line2"), this))
    , m_picture(new QLabel(this))
    , m_backupLabel(new QLabel(this))
    , m_backupPath(new PathField(this))
{
    setObjectName(QStringLiteral("Form3"));
    setModal(true);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_command1->setToolTip(tr("Choose another profile file"));
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setPlaceholderText(QString::fromLatin1(ProfileWizard::kPleaseSelect));
    m_combo->setMinimumWidth(260);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setWordWrap(true);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_backupLabel->setObjectName(QStringLiteral("LabelBackup"));
    m_backupPath->setObjectName(QStringLiteral("TextBackupPath"));
    m_label1->setMinimumWidth(320);
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    auto *layout = new QGridLayout(this);
    // The picture spans the first five rows on the left. Texts, rules, combo and backup path use
    // columns 1 and 2, and Command2 sits alone at the bottom right.
    layout->addWidget(m_picture, 0, 0, 5, 1, Qt::AlignTop);
    layout->addWidget(m_label1, 0, 1, 1, 2);
    layout->addWidget(m_line1, 1, 1, 1, 2);
    layout->addWidget(m_label2, 2, 1);
    layout->addWidget(m_command1, 2, 2);
    layout->addWidget(m_line2, 3, 1, 1, 2);
    layout->addWidget(m_combo, 4, 1, 1, 2);
    layout->addWidget(m_backupLabel, 5, 1, 1, 2);
    layout->addWidget(m_backupPath, 6, 1, 1, 2);
    layout->addWidget(m_command2, 7, 2, Qt::AlignBottom);

    ProfileWizard::Questions questions;
    questions.chooseProfileFile
        = [this] { return m_dialogs.openFileName(this, QString::fromLatin1(ProfileWizard::kFileFilter)); };
    // The key is not used: the box shows the wizard's text under the wizard's title.
    questions.confirmMissingKey = [this](profilefile::Key, const QString &text, ProfileWizard::Icon icon) {
        return m_dialogs.confirm(this, boxIcon(icon), m_session.text(ProfileWizard::kTitle), text);
    };
    // titled picks the wizard's own title; otherwise the box carries the application's title.
    questions.showMessage = [this](const QString &text, ProfileWizard::Icon icon, bool titled) {
        m_dialogs.message(this, boxIcon(icon), titled ? m_session.text(ProfileWizard::kTitle) : appTitle(), text);
    };
    // The wizard looks its texts up through the same session as the window, so captions and box
    // texts come from one source.
    m_wizard = std::make_unique<ProfileWizard>(
        session.link, [&session](int16_t id) { return session.text(id); }, questions);
    // The backup is written from the register tables the wizard read. showState later shows its
    // path from backupPaths.
    m_wizard->setBackupWriter(
        [](const RegisterTables &read, QString *error) { return writeProfileChangeBackup(read, error); });

    // In the shown code, showState runs only from here and from Form_Load.
    connect(m_wizard.get(), &ProfileWizard::changed, this, &Form3::showState);
    connect(m_wizard.get(), &ProfileWizard::logLine, &session.link.log, &MessageLog::AddLog);
    connect(m_wizard.get(), &ProfileWizard::exitRequested, this, &QDialog::close);
    connect(m_command2, &QPushButton::clicked, m_wizard.get(), &ProfileWizard::Command2_Click);
    connect(m_command1, &QToolButton::clicked, m_wizard.get(), &ProfileWizard::Command1_Click);
    // showProfiles blocks the combo's signals when it sets the index, so the wizard's own
    // selection is not sent back to selectProfile.
    connect(m_combo, &QComboBox::currentIndexChanged, m_wizard.get(), &ProfileWizard::selectProfile);
    m_timer.setInterval(ProfileWizard::kInterval);
    connect(&m_timer, &QTimer::timeout, m_wizard.get(), &ProfileWizard::tick);
    // It is called last so that the first showState and the first tick find the wizard fully
    // connected.
    Form_Load();
}

void Form3::Form_Load()
{
    setWindowTitle(m_session.text(7020));
    showState();
    m_timer.start();
}

void Form3::reject()
{
    // Only a running write asks. Answering no keeps the window open and the timer ticking.
    if (m_wizard->writeRunning()
        && !m_dialogs.question(this, QMessageBox::Warning, appTitle(),
            tr("The profile is being written to the controller. If you close this window, the write still runs to "
               "its end and the controller restarts, but the result is not checked. Close anyway?"),
            false))
        return;
    // The timer stops before the dialog closes, so the wizard gets no more ticks.
    m_timer.stop();
    QDialog::reject();
}

// Every other box carries the application's title, as all the tool's boxes.
QString Form3::appTitle() const
{
    return m_session.text(101);
}

void Form3::showState()
{
    const ProfileWizard &w = *m_wizard;
    m_label1->setText(w.label1());
    m_command2->setText(m_session.text(w.command2Caption()));
    // The backup's place, once made: the way back from a wrong profile.
    const QStringList backups = w.backupPaths();
    m_backupLabel->setVisible(!backups.isEmpty());
    m_backupPath->setVisible(!backups.isEmpty());
    if (!backups.isEmpty()) {
        m_backupLabel->setText(tr("Backup before the change:"));
        m_backupPath->setPath(backups.constFirst());
    }
    // "Continue" with no profile chosen would do nothing: it waits for one.
    const bool waitsForProfile = w.comboVisible() && w.comboEnabled() && w.selectedProfile() < 0;
    // For example, a visible, enabled combo with selectedProfile -1 disables Command2 even when
    // the wizard enables it.
    m_command2->setEnabled(w.command2Enabled() && !waitsForProfile);
    m_command1->setVisible(w.command1Visible());
    m_command1->setEnabled(w.command1Enabled());
    m_label2->setText(w.label2());
    m_label2->setVisible(w.label2Visible());
    m_line1->setVisible(w.label2Visible());
    m_line2->setVisible(w.label2Visible());
    showProfiles();
    m_combo->setVisible(w.comboVisible());
    m_combo->setEnabled(w.comboEnabled());
    // Each step has its own texts: the window grows to show them whole.
    if (layout())
        layout()->activate();
    // The layout is activated first so the hint reflects this step's texts and not the previous
    // step's.
    const QSize needed = sizeHint();
    // expandedTo keeps each dimension at least its current size, so a later step with shorter
    // texts never shrinks the window.
    if (needed.width() > width() || needed.height() > height())
        resize(size().expandedTo(needed));
}

void Form3::showProfiles()
{
    const QSignalBlocker quiet(m_combo);
    // Items are replaced only when the wizard's list changed, so repeated showState calls keep the
    // existing items.
    if (m_wizard->profiles() != m_shownProfiles) {
        m_shownProfiles = m_wizard->profiles();
        m_combo->clear();
        m_combo->addItems(m_shownProfiles);
    }
    // A selectedProfile of -1 leaves nothing selected, and the combo shows its placeholder text.
    m_combo->setCurrentIndex(m_wizard->selectedProfile());
}
