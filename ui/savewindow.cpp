/*
 * Form5 ticks a SaveSequence on a timer from construction onward and shows its status text in a
 * label. When the read ends, it decides whether a file is written: nothing is written if no
 * register answered, and unanswered registers need the user's yes. Each write attempt is
 * journalled, and the window closes after the read whatever the outcome.
 */
#include "ui/savewindow.h"

#include "files/backupfiles.h"
#include "files/configfile.h"
#include "files/jobjournal.h"
#include "link/devicelink.h"
#include "ui/dialogs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kSaveFilter = QStringLiteral("Sensor Config files{*.cfg)|*.cfg");

} // namespace

Form5::Form5(
    DeviceLink &link, Dialogs &dialogs, std::function<bool()> saveAllNonvol, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_link(link)
    , m_saveAllNonvol(std::move(saveAllNonvol))
    , m_title(title)
    , m_sequence(link)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Save Configuration"));
    setModal(true);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setFont(QFont(QStringLiteral("Arial")));
    m_label->setMinimumWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);

    m_timer.setInterval(SaveSequence::kInterval);
    connect(&m_timer, &QTimer::timeout, &m_sequence, &SaveSequence::tick);
    connect(&m_sequence, &SaveSequence::statusChanged, m_label, &QLabel::setText);
    connect(&m_sequence, &SaveSequence::readFinished, this, &Form5::readFinished);
    // The sequence starts ticking at construction, before the window is shown.
    Form_Load();
}

void Form5::Form_Load()
{
    m_label->clear();
    m_timer.start();
}

void Form5::readFinished()
{
    // The timer stops first, so no tick runs while the message boxes and the file dialog wait.
    m_timer.stop();
    if (m_sequence.nothingAnswered()) {
        m_dialogs.message(this, QMessageBox::Warning, m_title, SaveSequence::nothingAnsweredText());
    } else if (confirmUnanswered()) {
        writeFile();
    }
    close();
}

// Registers that did not answer would go into the file with the values of an
// earlier read; the user decides, and the safe answer is the default.
bool Form5::confirmUnanswered()
{
    const QList<int> missing = m_sequence.unansweredRegisters();
    if (missing.isEmpty())
        return true;
    return m_dialogs.question(this, QMessageBox::Warning, m_title,
        SaveSequence::describeUnanswered(missing, m_sequence.connectionLost()) + QLatin1Char(' ') + tr("Save anyway?"),
        false);
}

void Form5::writeFile()
{
    const QString path
        = m_dialogs.saveFileNameSuggesting(this, kSaveFilter, suggestedConfigName(m_link.tables, QDate::currentDate()));
    // Cancelling the file dialog writes nothing, and the window still closes.
    if (path.isEmpty())
        return;
    // A null saveAllNonvol counts as false.
    const QByteArray contents = m_sequence.fileContents(m_saveAllNonvol && m_saveAllNonvol());
    const SaveResult result = saveConfigFile(path, contents);
    // The attempt is journalled with its error text even when it failed; only a successful write
    // emits saved.
    journalSave(m_sequence.link(), path, contents, result.error);
    if (!result.ok()) {
        m_dialogs.message(this, QMessageBox::Warning, m_title, result.error);
        return;
    }
    emit saved(path);
}
