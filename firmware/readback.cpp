/*
 * Checks what a write left in the controller: start queues one register read per index into the
 * link's queue, poll moves on when that sequence ends, queuing the 128 logo reads if a logo is
 * given, and compare then matches the link's tables against the values given. The ReplyTracker
 * records which reads answered, so a silent read counts as differing.
 */
#include "firmware/readback.h"

#include "link/commands.h"
#include "link/devicelink.h"

ReadBack::ReadBack(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_tracker(link)
{ }

void ReadBack::start(
    const RegisterValues &registers, const QList<int> &indexes, const std::optional<RegisterValues> &logo)
{
    m_registers = registers;
    m_indexes = indexes;
    m_logo = logo;
    m_differingRegisters.clear();
    m_differingLogo.clear();
    m_tracker.clear();
    QStringList queue;
    for (int index : indexes)
        queue << commands::MakeReadR(index);
    m_phase = Phase::Registers;
    m_link.loadQueue(queue, int(queue.size()));
    // With no reads to send, poll is called at once instead of waiting for the caller's next tick.
    if (queue.isEmpty())
        poll();
}

bool ReadBack::sequenceEnded() const
{
    // A failed sequence also counts as ended: comparison follows, and reads that got no answer are
    // listed as differing.
    return m_link.QueuePos == DeviceLink::kIdle || m_link.QueuePos == DeviceLink::kFailed;
}

bool ReadBack::poll()
{
    if (m_phase == Phase::Registers && sequenceEnded()) {
        if (m_logo)
            startLogo();
        else
            compare();
    } else if (m_phase == Phase::Logo && sequenceEnded()) {
        compare();
    }
    return done();
}

void ReadBack::startLogo()
{
    QStringList queue;
    for (int i = 0; i < kLogoEntries; ++i)
        queue << commands::MakeReadL(i);
    m_phase = Phase::Logo;
    m_link.loadQueue(queue, int(queue.size()));
}

void ReadBack::compare()
{
    const RegisterTables &tables = m_link.tables;
    for (int index : m_indexes) {
        if (!m_tracker.answered(commands::MakeReadR(index)) || tables.RTable[index] != m_registers[index])
            m_differingRegisters << index;
    }
    if (m_logo) {
        for (int i = 0; i < kLogoEntries; ++i) {
            if (!m_tracker.answered(commands::MakeReadL(i)) || tables.LTable[i] != (*m_logo)[i])
                m_differingLogo << i;
        }
    }
    m_phase = Phase::Done;
}

double ReadBack::progress() const
{
    const double registers = m_indexes.size();
    const double logo = m_logo ? kLogoEntries : 0;
    const double total = registers + logo;
    // With nothing to read, the bar stays at 0 until done and then jumps to 1.
    if (total <= 0 || m_phase == Phase::Done)
        return m_phase == Phase::Done ? 1.0 : 0.0;
    // With 10 registers and a logo, total is 138; halfway through the logo reads the result is (10
    // + 0.5·128) / 138 ≈ 0.54.
    const double sequence = sequenceEnded() ? 1.0 : m_link.progress.barFraction();
    switch (m_phase) {
    case Phase::Registers:
        return sequence * registers / total;
    case Phase::Logo:
        return (registers + sequence * logo) / total;
    default:
        return 0.0;
    }
}
