/*
 * Compares a configuration file register by register with either a second file or the controller
 * on the session's link, and fills a RegisterTableView. compare() reads the first file through
 * readFile. A second file is read and shown at once. For the controller, the first source waits in
 * m_pendingFirst until ReadAllRam has ended, and then controllerRead builds the other source from
 * the link's tables. showComparison makes the rows, the difference flags and the note, and
 * compared() is emitted once at the end of every path, failures included.
 */
#include "ui/comparewindow.h"

#include "app/atomicfile.h"
#include "app/session.h"
#include "device/bulkroutines.h"
#include "files/configfile.h"
#include "ui/dialogs.h"
#include "ui/registertableview.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using configcompare::RegisterSource;

namespace {

// File-dialog filters: the first for choosing either file to compare, the second for the CSV
// export.
const QString kConfigFilter = QStringLiteral("Config files{*.cfg)|*.cfg");
const QString kCsvFilter = QStringLiteral("CSV files{*.csv)|*.csv");
constexpr int kPollMs = 20; // one tick of the link

// Object names let the buttons be found with findChild; the parent given here owns each one.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

CompareWindow::CompareWindow(AppSession &session, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_first(new QLineEdit(this))
    , m_second(new QLineEdit(this))
    , m_withController(new QRadioButton(tr("The controller"), this))
    , m_withFile(new QRadioButton(tr("A second file:"), this))
    , m_differencesOnly(new QCheckBox(tr("Differences only"), this))
    , m_note(new QLabel(this))
    , m_table(new RegisterTableView(this))
{
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(tr("Compare"));
    resize(960, 600);
    m_first->setObjectName(QStringLiteral("firstFile"));
    m_second->setObjectName(QStringLiteral("secondFile"));
    m_withController->setObjectName(QStringLiteral("withController"));
    m_withFile->setObjectName(QStringLiteral("withFile"));
    m_differencesOnly->setObjectName(QStringLiteral("differencesOnly"));
    m_note->setObjectName(QStringLiteral("compareNote"));
    m_note->setWordWrap(true);
    // Paths are never typed; they come only from chooseFile and the two setters.
    for (QLineEdit *edit : {m_first, m_second})
        edit->setReadOnly(true);
    // Both radio buttons have this dialog as parent, so Qt keeps them exclusive: checking one
    // unchecks the other.
    m_withController->setChecked(true);
    m_differencesOnly->setChecked(true);
    // Needed because the checkbox is checked before its toggled signal is connected below, so the
    // table never hears of this first state.
    m_table->setDifferencesOnly(true);

    auto *sources = new QGridLayout;
    auto *chooseFirst = button(QStringLiteral("chooseFirst"), tr("Choose..."), this);
    auto *chooseSecond = button(QStringLiteral("chooseSecond"), tr("Choose..."), this);
    sources->addWidget(new QLabel(tr("File:"), this), 0, 0);
    sources->addWidget(m_first, 0, 1);
    sources->addWidget(chooseFirst, 0, 2);
    sources->addWidget(new QLabel(tr("Compare with:"), this), 1, 0);
    sources->addWidget(m_withController, 1, 1);
    sources->addWidget(m_withFile, 2, 0);
    sources->addWidget(m_second, 2, 1);
    sources->addWidget(chooseSecond, 2, 2);

    auto *run = button(QStringLiteral("compare"), tr("Compare"), this);
    auto *copy = button(QStringLiteral("copy"), tr("Copy"), this);
    auto *exportButton = button(QStringLiteral("exportCsv"), tr("Export CSV..."), this);
    auto *close = button(QStringLiteral("close"), tr("Close"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(run);
    buttons->addWidget(m_differencesOnly);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addLayout(buttons);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);

    connect(chooseFirst, &QPushButton::clicked, this, [this] { chooseFile(m_first); });
    connect(chooseSecond, &QPushButton::clicked, this, [this] {
        chooseFile(m_second);
        // Chooses file mode whenever the box holds a path, including one kept after a cancelled
        // dialog.
        if (!m_second->text().isEmpty())
            m_withFile->setChecked(true);
    });
    connect(run, &QPushButton::clicked, this, &CompareWindow::compare);
    connect(m_differencesOnly, &QCheckBox::toggled, m_table, &RegisterTableView::setDifferencesOnly);
    connect(copy, &QPushButton::clicked, m_table, &RegisterTableView::copy);
    connect(exportButton, &QPushButton::clicked, this, &CompareWindow::exportCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void CompareWindow::setFirstFile(const QString &path)
{
    m_first->setText(path);
}

void CompareWindow::setSecondFile(const QString &path)
{
    m_second->setText(path);
    m_withFile->setChecked(true);
}

// Passing false picks file mode even when no second path is set; compare then stops with the
// "Choose the file" note.
void CompareWindow::setSecondIsController(bool controller)
{
    (controller ? m_withController : m_withFile)->setChecked(true);
}

QString CompareWindow::note() const
{
    return m_note->text();
}

void CompareWindow::chooseFile(QLineEdit *target)
{
    const QString path = m_dialogs.openFileName(this, kConfigFilter);
    if (!path.isEmpty())
        target->setText(path);
}

// An empty path or a failed load gives no result, and the note gives the reason: the file name
// only, then the loader's detail.
std::optional<RegisterSource> CompareWindow::readFile(const QString &path)
{
    if (path.isEmpty()) {
        m_note->setText(tr("Choose the file to compare."));
        return std::nullopt;
    }
    const ConfigFile file = loadConfigFile(path);
    if (!file.ok()) {
        m_note->setText(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.detail));
        return std::nullopt;
    }
    return configcompare::fromFile(file);
}

void CompareWindow::compare()
{
    // Cleared first so a failed attempt never leaves the previous result on show.
    m_table->setContent({}, {});
    const auto first = readFile(m_first->text());
    if (!first) {
        emit compared();
        return;
    }
    // File against file runs at once; compared() follows even when the second file fails to load.
    if (m_withFile->isChecked()) {
        const auto second = readFile(m_second->text());
        if (second)
            showComparison(*first, *second, QFileInfo(m_second->text()).fileName());
        emit compared();
        return;
    }
    // The whole register set, as a load reads it before it writes.
    m_pendingFirst = first;
    m_note->setText(tr("Reading the controller on %1...").arg(m_session.selectedPortName()));
    ReadAllRam(m_session.link);
    // Parented to the dialog, the timer ticks until the link stops running, then deletes itself
    // and hands over to controllerRead.
    auto *poll = new QTimer(this);
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (m_session.link.isRunning())
            return;
        poll->deleteLater();
        controllerRead();
    });
    poll->start();
}

void CompareWindow::controllerRead()
{
    const KnownRegisters &known = m_session.nav.knownRegisters();
    const RegisterSource first = *m_pendingFirst;
    // Cleared before the check, so a failed read leaves nothing pending.
    m_pendingFirst.reset();
    // If either register 0 or 1 is still unknown after the read, the controller is treated as
    // silent and no table is shown.
    if (!known.isKnown(0) || !known.isKnown(1)) {
        m_note->setText(tr("The controller on %1 did not answer.").arg(m_session.selectedPortName()));
        emit compared();
        return;
    }
    showComparison(first, configcompare::fromController(m_session.link.tables, known.known()), tr("Controller"));
    emit compared();
}

void CompareWindow::showComparison(const RegisterSource &first, const RegisterSource &second, const QString &secondName)
{
    const QList<regdescribe::RegisterLine> lines
        = regdescribe::compare(first.values, second.values, regdescribe::Scope::All);
    QList<QStringList> rows;
    QList<bool> differs;
    int differing = 0;
    for (const regdescribe::RegisterLine &line : lines) {
        rows << configcompare::tableColumns(line, first, second);
        differs << line.differs();
        differing += line.differs() ? 1 : 0;
    }
    // The two value columns are headed with the first file's name and secondName, which is
    // "Controller" or the second file's name.
    m_table->setContent(
        {tr("Register"), tr("Name"), QFileInfo(m_first->text()).fileName(), secondName, tr("Decoded")}, rows, differs);
    // For example, three differing lines give "3 registers or fields differ."; a non-empty
    // identity note from the two value sets goes in front.
    QString note = differing == 0 ? tr("The two are equal.") : tr("%1 registers or fields differ.").arg(differing);
    if (const QString who = configcompare::identityNote(first.values, second.values); !who.isEmpty())
        note = who + QLatin1Char(' ') + note;
    m_note->setText(note);
}

void CompareWindow::exportCsv()
{
    const QString path = m_dialogs.saveFileName(this, kCsvFilter);
    if (path.isEmpty())
        return;
    QString reason;
    // Writes the table's headers and shownRows as CSV through WriteFileAtomically; success is
    // silent, and a failure shows its reason in a warning box.
    if (!WriteFileAtomically(path, configcompare::csvText(m_table->headers(), m_table->shownRows()), &reason))
        m_dialogs.message(
            this, QMessageBox::Warning, windowTitle(), tr("The file could not be written: %1").arg(reason));
}
