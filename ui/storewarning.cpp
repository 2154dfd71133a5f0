/*
 * StoreWarning listens for the link's store-withheld signal. Unless a WriteWatch watches the link
 * or a page completion is held, it waits until the link's cycle has returned and then asks whether
 * to resend the same sequence through the WriteReport.
 */
#include "ui/storewarning.h"

#include "app/session.h"
#include "device/writeoutcome.h"
#include "ui/dialogs.h"
#include "ui/writereport.h"

#include <QWidget>

namespace {

constexpr int16_t kTitle = 101; // "Touchscreen Configuration Tool"

} // namespace

StoreWarning::StoreWarning(AppSession &session, Dialogs &dialogs, QWidget *window, WriteReport &retry)
    : QObject(nullptr)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_window(window)
    , m_retry(retry)
{
    connect(&session.link, &DeviceLink::storeWithheld, this, &StoreWarning::storeWithheld);
}

QString StoreWarning::question(const SequenceRecord &record, const QStringList &notSent, const QString &portName)
{
    return describeWithheldStore(record, notSent, portName) + QStringLiteral("\n\n")
        + tr("Send the same writes again?");
}

void StoreWarning::storeWithheld()
{
    DeviceLink &link = m_session.link;
    if (WriteWatch::isWatched(link) || link.pageCompletionHeld())
        return;
    // The record and the unsent commands are captured by value now, because the link's state can
    // change before the queued question runs.
    const SequenceRecord record = link.sequenceRecord();
    const QStringList notSent = link.remainingCommands();
    // The sequence stops inside the link's cycle; the question waits until
    // the cycle has returned.
    QMetaObject::invokeMethod(
        this,
        [this, record, notSent] {
            DeviceLink &link = m_session.link;
            // The question defaults to yes; a no drops the retry.
            if (!m_dialogs.question(m_window, QMessageBox::Warning, m_session.text(kTitle),
                    question(record, notSent, m_session.selectedPortName()), true))
                return;
            // The resend reloads the queue from the record's commands, count and start position.
            m_retry.run([&link, record] { link.loadQueue(record.commands(), record.count(), record.startPos()); });
        },
        Qt::QueuedConnection);
}
