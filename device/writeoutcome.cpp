/*
 * WriteWatch records, for one sequence on a DeviceLink, which commands the controller confirmed,
 * left unanswered or never received. It emits the result as a WriteOutcome when the sequence
 * completes, fails, is interrupted by another sequence, or is no longer running right after it
 * starts. describeWriteOutcome and describeWithheldStore turn such results into messages for the
 * user that name register ranges. Register writes are recognised as ":W" commands whose next two
 * characters give the register in hex. While active, watches that report to the user list their
 * link in a shared list, so isWatched can tell whether a link's running sequence is being
 * reported.
 */
#include "device/writeoutcome.h"

#include "device/registerlist.h"

#include "link/codec.h"
#include "link/commands.h"
#include "link/devicelink.h"
#include "link/sequencerecord.h"

#include <QCoreApplication>

namespace {

bool isRegisterWrite(const QString &command)
{
    // The command must be ":W" followed by at least three more characters; the first two of these
    // are the register.
    return command.startsWith(QStringLiteral(":W")) && command.size() >= 5;
}

QString unsavedChanges(const QString &store)
{
    return QCoreApplication::translate("WriteOutcome",
        "%1 and the commands after it were not sent, so nothing was stored: the controller runs with the "
        "unsaved changes until it restarts.")
        .arg(store);
}

} // namespace

int WriteOutcome::writes() const
{
    // Confirmed writes are counted directly; among unanswered and unsent commands, only register
    // writes are counted.
    return confirmed + int(writtenRegisters(unconfirmed).size()) + int(writtenRegisters(notSent).size());
}

bool WriteOutcome::hadStoreAndApply() const
{
    // The apply command counts as part of the sequence whether it was confirmed, left unanswered
    // or left unsent.
    return storeAndApplyConfirmed || unconfirmed.contains(commands::kStoreAndApply)
        || notSent.contains(commands::kStoreAndApply);
}

QString describeWriteOutcome(const WriteOutcome &outcome, const QString &portName)
{
    const auto tr = [](const char *source) { return QCoreApplication::translate("WriteOutcome", source); };
    // When apply and store both appear in a complete outcome, the apply wording is used.
    if (outcome.complete()) {
        const QString written = outcome.confirmed == 1
            ? tr("1 register written and confirmed by the controller")
            : tr("%1 registers written and confirmed by the controller").arg(outcome.confirmed);
        if (outcome.hadStoreAndApply())
            return tr("%1; it has applied them.").arg(written);
        return outcome.storeConfirmed ? tr("%1; it has stored them.").arg(written) : written + QLatin1Char('.');
    }
    // This message applies only when nothing was sent and there was neither a lost connection nor
    // an interruption.
    if (outcome.nothingSent() && !outcome.connectionLost && !outcome.interrupted)
        return tr("Nothing was written: the port %1 could not be used.").arg(portName);

    QString text;
    if (outcome.noAnswer())
        text = tr("The controller on %1 did not answer. Nothing was written.").arg(portName);
    else if (outcome.connectionLost)
        text = tr("The connection to %1 was lost.").arg(portName);
    else if (outcome.interrupted)
        text = tr("The write was interrupted by another request.");
    else
        text = tr("The controller on %1 did not confirm every write.").arg(portName);
    const QList<int> missing = writtenRegisters(outcome.unconfirmed + outcome.notSent);
    // When there was no answer at all, the total is left out, because the first sentence already
    // says that nothing was written.
    if (!outcome.noAnswer()) {
        text += QLatin1Char(' ')
            + tr("%1 of %2 registers were written and confirmed.").arg(outcome.confirmed).arg(outcome.writes());
    }
    if (!missing.isEmpty())
        text += QLatin1Char(' ') + tr("Not written or not confirmed: %1.").arg(registerRanges(missing));
    // A configuration write that stops before ":SU#" keeps its own words
    // below: nothing it wrote has been applied.
    if (!outcome.storeWithheld.isEmpty() && outcome.storeWithheld != commands::kStoreAndApply)
        text += QLatin1Char(' ') + unsavedChanges(outcome.storeWithheld);
    else if (outcome.hadStoreAndApply() && !outcome.storeAndApplyConfirmed && !outcome.noAnswer())
        text += QLatin1Char(' ')
            + tr("The controller was not told to apply them (:SU# was not confirmed); write again to complete it.");
    return text;
}

QString describeWithheldStore(const SequenceRecord &record, const QStringList &notSent, const QString &portName)
{
    const auto tr = [](const char *source) { return QCoreApplication::translate("WriteOutcome", source); };
    QStringList unconfirmed;
    // Unconfirmed register writes are listed as register numbers; other unconfirmed commands
    // follow verbatim, picked out by a second character other than 'W'.
    const QList<int> registers = record.unconfirmedRegisters();
    if (registers.size() == 1)
        unconfirmed << tr("register %1").arg(registerList(registers));
    else if (!registers.isEmpty())
        unconfirmed << tr("registers %1").arg(registerList(registers));
    for (const QString &write : record.unconfirmedWrites()) {
        if (write[1] != QLatin1Char('W'))
            unconfirmed << write;
    }
    QString text = tr("The controller on %1 did not confirm the write of %2.")
                       .arg(portName, unconfirmed.join(QStringLiteral("; ")));
    text += QLatin1Char(' ') + unsavedChanges(record.withheldStore());
    const QList<int> unsent = writtenRegisters(notSent);
    if (!unsent.isEmpty())
        text += QLatin1Char(' ') + tr("Not sent either: %1.").arg(registerRanges(unsent));
    return text;
}

QList<int> writtenRegisters(const QStringList &commands)
{
    QList<int> indexes;
    for (const QString &command : commands) {
        if (isRegisterWrite(command))
            indexes << codec::ParseHexByte(command.mid(2, 2));
    }
    return indexes;
}

QString registerRanges(const QList<int> &indexes)
{
    const QString list = registerList(indexes);
    if (indexes.size() == 1)
        return QCoreApplication::translate("WriteOutcome", "%1, 1 register").arg(list);
    // The result is registerList's text followed by the count; e.g. two indexes give ", 2
    // registers".
    return QCoreApplication::translate("WriteOutcome", "%1, %2 registers").arg(list).arg(indexes.size());
}

namespace {

// The links whose running sequence a WriteWatch reports on.
QList<const DeviceLink *> &watchedLinks()
{
    // This function-local static is shared by every WriteWatch and holds one entry per active
    // watch that reports to the user, so the same link can appear more than once.
    static QList<const DeviceLink *> links;
    return links;
}

} // namespace

WriteWatch::WriteWatch(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{ }

WriteWatch::~WriteWatch()
{
    // A watch destroyed mid-sequence removes its link from the shared list; finish is not called,
    // so no outcome is emitted.
    if (m_active && m_reportsToUser)
        watchedLinks().removeOne(&m_link);
}

bool WriteWatch::isWatched(const DeviceLink &link)
{
    return watchedLinks().contains(&link);
}

void WriteWatch::start(const std::function<void()> &startSequence)
{
    // Starting again drops the previous sequence's connections and outcome. The m_active check
    // keeps a restarted watch from adding its link to the shared list twice.
    for (const auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_outcome = {};
    if (!m_active && m_reportsToUser)
        watchedLinks() << &m_link;
    m_active = true;
    // m_starting lets through the sequenceStarted signal emitted by startSequence itself; any
    // later sequenceStarted means another request has taken over.
    m_starting = true;

    m_connections << connect(&m_link, &DeviceLink::commandAnswered, this, [this](const QString &command) {
        ++m_outcome.answered;
        if (isRegisterWrite(command)) {
            ++m_outcome.confirmed;
            m_outcome.confirmedRegisters << writtenRegisters({command});
        }
        else if (command == commands::kStoreAndApply)
            m_outcome.storeAndApplyConfirmed = true;
        else if (command == commands::kProfileToFlash || command == commands::kStoreSensorSettings)
            m_outcome.storeConfirmed = true;
    });
    m_connections << connect(&m_link, &DeviceLink::commandUnanswered, this, [this](const QString &command) {
        // An unanswered restart command is not recorded as a failure.
        if (command != commands::kRestart)
            m_outcome.unconfirmed << command;
    });
    m_connections << connect(&m_link, &DeviceLink::storeWithheld, this,
        [this](const QString &command) { m_outcome.storeWithheld = command; });
    m_connections << connect(&m_link, &DeviceLink::connectionLost, this, [this] { m_outcome.connectionLost = true; });
    m_connections << connect(&m_link, &DeviceLink::PageComplete, this, &WriteWatch::finish);
    m_connections << connect(&m_link, &DeviceLink::sequenceFailed, this, &WriteWatch::finish);
    m_connections << connect(&m_link, &DeviceLink::sequenceStarted, this, [this] {
        if (m_starting)
            return;
        m_outcome.interrupted = true;
        finish();
    });

    // The signals are connected first, so nothing that startSequence emits goes unseen.
    startSequence();
    m_starting = false;
    // If the sequence already ended or never ran, the outcome is reported now. If a signal has
    // already called finish, m_active is false and nothing happens here.
    if (m_active && !m_link.isRunning())
        finish();
}

void WriteWatch::finish()
{
    // Finishing happens only once; later calls return at once.
    if (!m_active)
        return;
    m_active = false;
    if (m_reportsToUser)
        watchedLinks().removeOne(&m_link);
    for (const auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    // Whatever the queue still held was never sent.
    if (!m_outcome.interrupted) {
        m_outcome.notSent = m_link.remainingCommands();
        m_outcome.record = m_link.sequenceRecord();
    }
    emit finished(m_outcome);
}
