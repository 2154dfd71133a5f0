#include "ui/writereport.h"

#include "app/session.h"
#include "link/devicelink.h"
#include "ui/dialogs.h"

#include <QWidget>

namespace {

constexpr int16_t kTitle = 101; // "Touchscreen Configuration Tool"

} // namespace

// No parent: the report is a member of the window's own objects.
WriteReport::WriteReport(AppSession &session, Dialogs &dialogs, QWidget *window)
    : QObject(nullptr)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_window(window)
    , m_watch(session.link)
{
    m_watch.setReportsToUser(true);
    // The sequence ends inside the link's cycle; a modal message there would
    // run its own event loop inside the tick. It is shown once the cycle has
    // returned.
    connect(&m_watch, &WriteWatch::finished, this, [this](const WriteOutcome &outcome) {
        if (!m_job.job.isEmpty())
            journalWrite(m_session.link, m_job, outcome);
        QMetaObject::invokeMethod(
            this, [this, outcome] { finished(outcome); }, Qt::QueuedConnection);
    });
}

void WriteReport::run(const std::function<void()> &startSequence, const QStringList &notes, const JournalJob &job)
{
    m_notes = notes;
    m_job = job;
    m_watch.start(startSequence);
}

void WriteReport::finished(const WriteOutcome &outcome)
{
    QString text = describeWriteOutcome(outcome, m_session.selectedPortName());
    if (!m_notes.isEmpty())
        text += QStringLiteral("\n\n") + m_notes.join(QLatin1Char('\n'));
    // Nothing was stored: the same writes may be sent again at once (a
    // controller that answered nothing is first to be looked at).
    if (!outcome.storeWithheld.isEmpty() && !outcome.noAnswer()) {
        const SequenceRecord record = outcome.record;
        DeviceLink &link = m_session.link;
        if (m_dialogs.question(m_window, QMessageBox::Warning, m_session.text(kTitle),
                text + QStringLiteral("\n\n") + tr("Send the same writes again?"), true))
            run([&link, record] { link.loadQueue(record.commands(), record.count(), record.startPos()); });
        return;
    }
    m_dialogs.message(
        m_window, outcome.complete() ? QMessageBox::Information : QMessageBox::Warning, m_session.text(kTitle), text);
}
