/*
 * Runs the restore as a step machine over DeviceLink's command queue. start() fills the register
 * table and queues the register writes at once. Each later tick() first checks that the link's
 * queue has ended, then loads the next sequence: the logo, ":SP#", ":SR#" and ":R01#". Finally it
 * hands the written values to ReadBack for comparison. The link's queue position is the state
 * every step reads. m_tickCount and m_delayCount count the pauses in ticks.
 */
#include "firmware/configrestore.h"

#include "device/bulkroutines.h"
#include "device/registerlist.h"
#include "link/commands.h"
#include "link/devicelink.h"

#include <QCoreApplication>

namespace {

const QString kProductConfigRead = QStringLiteral(":R01#");
// These three single commands follow the writes and each count as one unit in progress().
constexpr int kClosingCommands = 3; // ":SP#", ":SR#", ":R01#"

QString text(const char *source)
{
    return QCoreApplication::translate("ConfigRestore", source);
}

QList<int> allWritableRegisters()
{
    QList<int> indexes;
    // The range starts at 1, so register 0 is never written.
    for (int i = 1; i < kRegisterCount; ++i)
        indexes << i;
    return indexes;
}

} // namespace

ConfigRestore::ConfigRestore(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_readBack(link)
{
    // Keeps only the first unanswered "W" (register) or "L" (logo) command, so report() can name
    // it; later timeouts do not overwrite it. The register writes still run while the step is
    // kWriteLogo, because that step waits for their queue to end.
    connect(&m_link, &DeviceLink::commandUnanswered, this, [this](const QString &command) {
        if ((m_step == kWriteLogo || m_step == kLogoDelay || m_step == kStore) && m_unconfirmed.isEmpty()
            && (command.startsWith(QLatin1String(":W")) || command.startsWith(QLatin1String(":L"))))
            m_unconfirmed = command;
    });
}

void ConfigRestore::start(const RestoreData &data)
{
    m_data = data;
    // The resolved list is kept so that progress() and the read-back know which registers, and how
    // many, were written.
    m_indexes = data.indexes.isEmpty() ? allWritableRegisters() : data.indexes;
    m_failure = Failure::None;
    m_unconfirmed.clear();
    m_tickCount = 0;
    m_delayCount = 0;
    setStep(kWriteRegisters);
    // Runs at once rather than on the first tick, so the writes start without waiting one
    // interval.
    stepWriteRegisters();
}

void ConfigRestore::setStep(int16_t step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged(step);
}

void ConfigRestore::tick()
{
    ++m_tickCount;
    switch (m_step) {
    case kWriteLogo:
        stepWriteLogo();
        break;
    case kLogoDelay:
        // The countdown works like this: with m_delayCount 5, five ticks bring it to 0, and the
        // sixth moves to kStore. stepStore then runs on the seventh.
        if (m_delayCount == 0)
            setStep(kStore);
        else
            --m_delayCount;
        break;
    case kStore:
        stepStore();
        break;
    case kStoreDelay:
        if (m_delayCount == 0)
            setStep(kRestart);
        else
            --m_delayCount;
        break;
    case kRestart:
        stepRestart();
        break;
    case kAwaitRestart:
        stepAwaitRestart();
        break;
    case kCheckAnswer:
        stepCheckAnswer();
        break;
    case kVerify:
        stepVerify();
        break;
    default:
        break;
    }
}

bool ConfigRestore::queueEnded() const
{
    // A failed queue also counts as ended, so a stopped sequence cannot hold the machine.
    // writesFailed() tells the two cases apart.
    return m_link.QueuePos == DeviceLink::kIdle || m_link.QueuePos == DeviceLink::kFailed;
}

// A write sequence that stops at an unconfirmed write ends failed.
bool ConfigRestore::writesFailed() const
{
    return m_data.stopAtUnconfirmedWrite && m_link.QueuePos == DeviceLink::kFailed;
}

void ConfigRestore::sendSingle(const QString &command)
{
    m_link.loadQueue({command}, 1);
}

void ConfigRestore::stepWriteRegisters()
{
    std::copy(m_data.registers.begin(), m_data.registers.end(), m_link.tables.RTable.begin());
    m_link.tables.copyTableToRecord();
    // The plain write-all is used only when the caller asks neither to stop nor for a subset.
    // Otherwise one write per index is queued, and stopAtUnconfirmedWrite chooses whether a
    // timeout stops the queue or lets it continue.
    if (!m_data.stopAtUnconfirmedWrite && m_data.indexes.isEmpty()) {
        WriteAllCnf(m_link);
    } else {
        QStringList queue;
        for (int index : m_indexes)
            queue << commands::MakeWriteR(m_link.tables, index);
        m_link.loadQueue(queue, int(queue.size()), 0,
            m_data.stopAtUnconfirmedWrite ? DeviceLink::OnTimeout::Stop : DeviceLink::OnTimeout::Continue);
    }
    setStep(kWriteLogo);
}

void ConfigRestore::stepWriteLogo()
{
    if (!queueEnded())
        return;
    if (writesFailed()) {
        fail(Failure::WriteUnconfirmed);
        return;
    }
    if (m_data.logo) {
        std::copy(m_data.logo->begin(), m_data.logo->end(), m_link.tables.LTable.begin());
        if (m_data.stopAtUnconfirmedWrite) {
            QStringList queue;
            for (int i = 0; i < ReadBack::kLogoEntries; ++i)
                queue << commands::MakeWriteL(m_link.tables, i);
            m_link.loadQueue(queue, int(queue.size()), 0, DeviceLink::OnTimeout::Stop);
        } else {
            WriteLogo(m_link);
        }
        // Without a logo the delay is zero, so the next tick goes straight to kStore.
        m_delayCount = kWriteDelayTicks;
    } else {
        m_delayCount = 0;
    }
    setStep(kLogoDelay);
}

void ConfigRestore::stepStore()
{
    if (!queueEnded())
        return;
    if (writesFailed()) {
        fail(Failure::WriteUnconfirmed);
        return;
    }
    sendSingle(commands::kProfileToFlash);
    m_link.SetProgress(0, Progress::Normal);
    m_delayCount = kWriteDelayTicks;
    setStep(kStoreDelay);
}

void ConfigRestore::stepRestart()
{
    if (!queueEnded())
        return;
    // Counting restarts from ":SR#". stepAwaitRestart waits until m_tickCount exceeds
    // kRestartTicks (5), so ":R01#" goes out on the sixth tick after.
    m_tickCount = 0;
    sendSingle(commands::kRestart);
    m_link.SetProgress(0, Progress::Normal);
    setStep(kAwaitRestart);
}

void ConfigRestore::stepAwaitRestart()
{
    if (m_tickCount <= kRestartTicks)
        return;
    sendSingle(kProductConfigRead);
    m_tickCount = 0;
    setStep(kCheckAnswer);
}

void ConfigRestore::stepCheckAnswer()
{
    // Idle means ":R01#" was answered, and the read-back starts. Before kAnswerTicks runs out, a
    // negative queue position means the query ended unanswered, and it is sent again. After that,
    // the step fails with NoAnswer.
    if (m_link.QueuePos == DeviceLink::kIdle) {
        m_readBack.start(m_data.registers, m_indexes, m_data.logo);
        setStep(kVerify);
    } else if (m_tickCount < kAnswerTicks) {
        if (m_link.QueuePos < 0)
            sendSingle(kProductConfigRead);
    } else {
        fail(Failure::NoAnswer);
    }
}

void ConfigRestore::stepVerify()
{
    // poll() returns false while the read-back is still reading.
    if (!m_readBack.poll())
        return;
    if (m_readBack.matches())
        setStep(kVerified);
    else
        fail(Failure::Differs);
}

void ConfigRestore::fail(Failure failure)
{
    m_failure = failure;
    setStep(kFailed);
}

QString ConfigRestore::report() const
{
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::WriteUnconfirmed:
        // m_unconfirmed holds the command text recorded by the commandUnanswered handler.
        return text("The controller did not confirm %1; nothing was stored.").arg(m_unconfirmed);
    case Failure::NoAnswer:
        return text("The controller did not answer after its restart.");
    case Failure::Differs:
        break;
    }
    QStringList lines;
    if (!differingRegisters().isEmpty())
        lines << text("Registers that differ from the saved configuration or did not answer: %1.")
                     .arg(hexRegisterList(differingRegisters()));
    if (!differingLogo().isEmpty())
        lines << text("Logo entries that differ or did not answer: %1.").arg(hexRegisterList(differingLogo()));
    return lines.join(QLatin1Char('\n'));
}

double ConfigRestore::progress() const
{
    const double writes = m_indexes.size();
    const double logo = m_data.logo ? ReadBack::kLogoEntries : 0;
    // Each write counts twice, once written and once read back, plus the closing commands. For
    // example, 10 registers and no logo give 2*10+3 = 23, so during kStoreDelay progress is
    // (10+0+1)/23, about 0.48.
    const double total = 2 * (writes + logo) + kClosingCommands;
    // Once the queue has ended, the current sequence counts as complete; before that, the link's
    // bar fraction is used.
    const double sequence = queueEnded() ? 1.0 : m_link.progress.barFraction();
    switch (m_step) {
    case kWriteLogo:
        return sequence * writes / total;
    case kLogoDelay:
    case kStore:
        return (writes + (m_data.logo ? sequence * logo : 0)) / total;
    case kStoreDelay:
    case kRestart:
        return (writes + logo + 1) / total;
    case kAwaitRestart:
    case kCheckAnswer:
        return (writes + logo + 2) / total;
    case kVerify:
        return (writes + logo + kClosingCommands + m_readBack.progress() * (writes + logo)) / total;
    case kVerified:
        return 1.0;
    default:
        return 0.0;
    }
}
