/*
 * Reads every R register afresh, driven by tick(). It waits until the link is idle, then starts
 * ReadAllRam while watching replyDecoded and connectionLost. Once the link stops running, it drops
 * both watches, moves to kFinished and emits readFinished. After that, the answered flags drive
 * unansweredRegisters, nothingAnswered and describeUnanswered, and fileContents writes whatever
 * the link's tables now hold.
 */
#include "files/savesequence.h"

#include "device/bulkroutines.h"
#include "device/writeoutcome.h"
#include "files/configfile.h"
#include "link/devicelink.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

SaveSequence::SaveSequence(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{ }

void SaveSequence::tick()
{
    switch (SaveState) {
    case kWaitForIdle:
        // A run that ended on a time-out (-2) has ended too: the link is free
        // until someone loads the queue again.
        if (!m_link.isRunning())
            SaveState = kStartRead;
        break;
    case kStartRead:
        startRead();
        break;
    case kReading:
        if (!m_link.isRunning())
            finishRead();
        break;
    default:
        break;
    }
}

void SaveSequence::startRead()
{
    setStatus(QStringLiteral("Reading Data."));
    // The flags are cleared on each read, so an earlier run's answers never hide a silent
    // register.
    m_answered.fill(false);
    // The replies carry their register index, so a reply tells exactly which
    // RTable entry is fresh, late replies included.
    m_replyWatch = connect(&m_link, &DeviceLink::replyDecoded, this, [this](const ReplyEffect &effect) {
        // Only "R" replies with an index inside the table are counted. A repeated reply just sets
        // the flag again.
        if (effect.letter == QLatin1Char('R') && effect.index >= 0 && effect.index < int(m_answered.size()))
            m_answered[effect.index] = true;
    });
    m_connectionLost = false;
    m_lossWatch = connect(&m_link, &DeviceLink::connectionLost, this, [this] { m_connectionLost = true; });
    SaveState = kReading;
    ReadAllRam(m_link);
}

void SaveSequence::finishRead()
{
    // Both watches are dropped once the run ends. Replies arriving after that no longer change the
    // record the window asks about.
    disconnect(m_replyWatch);
    disconnect(m_lossWatch);
    SaveState = kFinished;
    setStatus(QStringLiteral("Select Save file and location."));
    emit readFinished();
}

void SaveSequence::setStatus(const QString &text)
{
    m_status = text;
    emit statusChanged(text);
}

QList<int> SaveSequence::unansweredRegisters() const
{
    // The loop walks the indexes in order, which is what makes the list ascending.
    QList<int> missing;
    for (int i = 0; i < int(m_answered.size()); ++i) {
        if (!m_answered[i])
            missing << i;
    }
    return missing;
}

bool SaveSequence::nothingAnswered() const
{
    // This is also true before any read, because every flag starts false.
    return std::none_of(m_answered.begin(), m_answered.end(), [](bool answered) { return answered; });
}

QByteArray SaveSequence::fileContents(bool saveAllNonvol) const
{
    return writeConfigFile(m_link.tables, saveAllNonvol);
}

QString SaveSequence::describeUnanswered(const QList<int> &registers, bool connectionLost)
{
    if (registers.isEmpty())
        return QString();
    // A single register is named in decimal by QString::number, so 12 gives "Register 12 did not
    // answer.". Several registers go through registerRanges.
    QString text = registers.size() == 1
        ? QCoreApplication::translate(
            "SaveSequence", "Register %1 did not answer. The file would hold its earlier value.")
        : QCoreApplication::translate(
            "SaveSequence", "These registers did not answer: %1. The file would hold their earlier values.");
    text = text.arg(registers.size() == 1 ? QString::number(registers.first()) : registerRanges(registers));
    // The lost-connection sentence is added only in front of a non-empty report.
    if (connectionLost)
        text = QCoreApplication::translate("SaveSequence", "The connection was lost.") + QLatin1Char(' ') + text;
    return text;
}

QString SaveSequence::nothingAnsweredText()
{
    return QCoreApplication::translate("SaveSequence", "The controller did not answer. Nothing was saved.");
}
