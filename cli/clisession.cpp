#include "cli/clisession.h"

#include "cli/console.h"
#include "cli/exitcode.h"
#include "device/registerlist.h"
#include "sim/portfactory.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kTxPrefix = QStringLiteral("[Tx] ");
const QString kRxPrefix = QStringLiteral("[Rx] ");

// Long lists of unanswered commands are cut; the count says how many.
constexpr int kListedAtMost = 16;

// The test programs run kalvenor-cli against the simulator on a
// pseudo-terminal. On a machine busy with builds, the terminal's hand-over
// between the two processes can stall for longer than the 160 ms a reply
// may take, and a controller that answers every command then seems to miss
// one. A test that is not about time-outs sets this to wait longer; it never
// shortens the wait, and without it the documented eight ticks hold.
constexpr char kReplyTimeoutVariable[] = "KALVENOR_TEST_REPLY_TIMEOUT_TICKS";

QString listOf(const QStringList &items)
{
    if (items.size() <= kListedAtMost)
        return items.join(QStringLiteral(", "));
    return items.mid(0, kListedAtMost).join(QStringLiteral(", ")) + QStringLiteral(", ...");
}

} // namespace

CliSession::CliSession(QObject *parent)
    : QObject(parent)
    , m_progress(console::stderrIsTerminal())
{
    connect(&m_link.log, &MessageLog::lineAdded, this, &CliSession::onLogLine);
    connect(&m_link, &DeviceLink::progressChanged, this, [this] {
        if (!m_current)
            return;
        if (m_progressSink)
            m_progressSink(m_activity, m_link.progress.label());
        else
            m_progress.show(m_activity, m_link.progress.label());
    });
    connect(&m_link, &DeviceLink::replyDecoded, this, [this](const ReplyEffect &effect) {
        if (m_current)
            m_current->decoded.push_back(effect);
    });
    connect(&m_link, &DeviceLink::commandAnswered, this, [this] { m_timeoutsInRow = 0; });
    connect(&m_link, &DeviceLink::commandUnanswered, this, &CliSession::onUnanswered);
    connect(&m_link.log, &MessageLog::fileError, this, [](const QString &message) { console::err(message); });
    connect(&m_link, &DeviceLink::portProblem, this, [this](const QString &message) {
        if (!m_current || m_current->connectionLost)
            return;
        m_current->connectionLost = true;
        m_current->lostReason = message;
    });
}

int CliSession::open(const QString &portName, const QString &logFile)
{
    if (!logFile.isEmpty()) {
        const QString error = m_link.log.openTrafficLog(logFile);
        if (!error.isEmpty()) {
            console::err(error);
            return kExitUsage;
        }
        m_link.log.setLogComs(true);
    }
    bool isNumber = false;
    const int ticks = qEnvironmentVariableIntValue(kReplyTimeoutVariable, &isNumber);
    if (isNumber)
        m_link.setReplyTimeoutTicks(ticks);
    m_link.setPort(createPort(portName), portName);
    const PortOpenResult opened = m_link.openPort();
    if (!opened.ok()) {
        console::err(QStringLiteral("cannot open port %1: %2").arg(portName, opened.message));
        return kExitPortFailed;
    }
    m_link.startTimer();
    return kExitOk;
}

SequenceResult CliSession::run(const std::function<void(DeviceLink &)> &start, const QString &activity)
{
    SequenceResult result;
    m_current = &result;
    m_activity = activity;
    m_timeoutsInRow = 0;

    WaitLoop loop;
    m_loop = &loop;
    const auto ended = [&] {
        if (!m_link.isRunning())
            loop.quit();
    };
    const QMetaObject::Connection done = connect(&m_link, &DeviceLink::PageComplete, &loop, ended);
    const QMetaObject::Connection failed = connect(&m_link, &DeviceLink::sequenceFailed, &loop, ended);

    start(m_link);
    // A sequence can end inside start(): a port that fails on the first write.
    if (m_link.isRunning())
        loop.exec();

    disconnect(done);
    disconnect(failed);
    m_loop = nullptr;
    result.normalEnd = !result.gaveUp && !result.connectionLost && m_link.QueuePos == DeviceLink::kIdle;
    if (!result.gaveUp)
        result.notSent = m_link.remainingCommands();
    result.storeWithheld = m_link.sequenceRecord().withheldStore();
    result.unconfirmedRegisters = m_link.sequenceRecord().unconfirmedRegisters();
    m_progress.clear();
    m_current = nullptr;
    return result;
}

void CliSession::onLogLine(const QString &line)
{
    if (m_echo) {
        const console::PortScope scope(m_label);
        m_echo(line);
    }
    if (!m_current)
        return;
    // One command is outstanding at a time, so a reply answers the command
    // sent last; that is how the queue itself sees it.
    if (line.startsWith(kTxPrefix)) {
        m_current->sent.push_back({line.mid(kTxPrefix.size()), false});
    } else if (line.startsWith(kRxPrefix) && !m_current->sent.empty()) {
        m_current->sent.back().answered = true;
    }
}

// Called inside the queue's time-out step, before the next command goes
// out: dropping the sequence here means the command after the last
// unanswered one is never sent.
void CliSession::onUnanswered()
{
    if (!m_current || m_current->gaveUp)
        return;
    if (++m_timeoutsInRow < kGiveUpAfterTimeouts)
        return;
    m_current->gaveUp = true;
    m_current->notSent = m_link.remainingCommands();
    m_link.abandonSequence();
    if (m_loop)
        m_loop->quit();
}

int CliSession::reportIncomplete(const SequenceResult &result)
{
    if (result.connectionLost) {
        console::err(QStringLiteral("connection lost: %1").arg(result.lostReason));
        return kExitNoAnswer;
    }
    if (result.complete())
        return kExitOk;
    if (!result.storeWithheld.isEmpty()) {
        QString what = listOf(result.unanswered().filter(QRegularExpression(QStringLiteral("^:[WDL]"))));
        if (!result.unconfirmedRegisters.isEmpty())
            what += QStringLiteral(" (registers %1)").arg(registerList(result.unconfirmedRegisters));
        console::err(QStringLiteral("the controller did not confirm %1; %2 and the %3 commands after it were not "
                                    "sent: nothing was stored, the controller runs with the unsaved changes until "
                                    "it restarts")
                         .arg(what, result.storeWithheld)
                         .arg(std::max<qsizetype>(result.notSent.size() - 1, 0)));
        return kExitNoAnswer;
    }
    if (!result.anyAnswered()) {
        console::err(QStringLiteral("the controller did not answer (is it connected, powered and on this port?)"));
        return kExitNoAnswer;
    }
    if (result.gaveUp) {
        auto firstSilent = result.sent.end();
        while (firstSilent != result.sent.begin() && !(firstSilent - 1)->answered)
            --firstSilent;
        console::err(QStringLiteral("the controller stopped answering from %1 on (%2 commands without a reply); "
                                    "the last %3 commands were not sent")
                         .arg(firstSilent == result.sent.end() ? QString() : firstSilent->command)
                         .arg(result.sent.end() - firstSilent)
                         .arg(result.notSent.size()));
        return kExitNoAnswer;
    }
    const QStringList missing = result.unanswered();
    console::err(QStringLiteral("the controller did not answer %1 of %2 commands: %3")
                     .arg(missing.size())
                     .arg(result.sent.size())
                     .arg(listOf(missing)));
    return kExitNoAnswer;
}
