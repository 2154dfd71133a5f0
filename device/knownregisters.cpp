#include "device/knownregisters.h"

#include "link/devicelink.h"

#include <algorithm>

KnownRegisters::KnownRegisters(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    connect(&link, &DeviceLink::replyDecoded, this, &KnownRegisters::replyDecoded);
}

bool KnownRegisters::isKnown(int index) const
{
    return index >= 0 && index < int(m_known.size()) && m_known[index];
}

QList<int> KnownRegisters::unknownFrom(int first) const
{
    QList<int> unknown;
    for (int i = std::max(first, 0); i < int(m_known.size()); ++i) {
        if (!m_known[i])
            unknown << i;
    }
    return unknown;
}

void KnownRegisters::replyDecoded(const ReplyEffect &effect)
{
    const bool registerReply = effect.letter == QLatin1Char('R') || effect.letter == QLatin1Char('W');
    if (!registerReply || effect.index < 0 || effect.index >= int(m_known.size()))
        return;
    const int32_t value = m_link.tables.RTable[effect.index];
    if (effect.index < int(m_identity.size())) {
        if (m_known[effect.index] && m_identity[effect.index] != value)
            m_known.fill(false);
        m_identity[effect.index] = value;
    }
    m_known[effect.index] = true;
}
