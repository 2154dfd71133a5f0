/*
 * Keeps which RTable entries the controller reported and the identity values seen so far, fed by
 * every decoded reply. An R or W reply marks its index known, and for registers 00, 01 and 03
 * compares the value with the stored one. U replies 00..03 do the same for the unique id. A
 * difference emits anotherController, then forgets everything and stores the new value as the
 * start of a fresh record; port changes and lost connections also forget.
 */
#include "device/knownregisters.h"

#include "link/devicelink.h"

#include <algorithm>

namespace {

// Inside m_identity's range, so it has to be skipped explicitly.
constexpr int kDateCode = 0x02; // between the identity registers, not one of them

} // namespace

KnownRegisters::KnownRegisters(DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    connect(&link, &DeviceLink::replyDecoded, this, &KnownRegisters::replyDecoded);
    connect(&link, &DeviceLink::portChanged, this, &KnownRegisters::forget);
    connect(&link, &DeviceLink::connectionLost, this, &KnownRegisters::forget);
}

bool KnownRegisters::isKnown(int index) const
{
    return index >= 0 && index < int(m_known.size()) && m_known[index];
}

QList<int> KnownRegisters::unknownFrom(int first) const
{
    QList<int> unknown;
    // A negative first is clamped to 0.
    for (int i = std::max(first, 0); i < int(m_known.size()); ++i) {
        if (!m_known[i])
            unknown << i;
    }
    return unknown;
}

void KnownRegisters::forget()
{
    m_known.fill(false);
    m_identity.fill(std::nullopt);
    m_uniqueId.fill(std::nullopt);
    emit forgotten();
}

void KnownRegisters::replyDecoded(const ReplyEffect &effect)
{
    if (effect.index < 0)
        return;
    if (effect.letter == QLatin1Char('R') || effect.letter == QLatin1Char('W')) {
        if (effect.index < int(m_known.size()))
            registerReported(effect.index);
    } else if (effect.letter == QLatin1Char('U') && effect.index < kUniqueIdParts) {
        uniqueIdReported(effect.index);
    }
}

void KnownRegisters::registerReported(int index)
{
    const int32_t value = m_link.tables.RTable[index];
    if (index < int(m_identity.size()) && index != kDateCode) {
        if (m_identity[index] && *m_identity[index] != value) {
            emit anotherController();
            forget();
        }
        // Stored after any forget, so the record restarts with the controller that just answered.
        m_identity[index] = value;
    }
    m_known[index] = true;
}

void KnownRegisters::uniqueIdReported(int part)
{
    const QString &value = m_link.tables.UStrings[part];
    if (m_uniqueId[part] && *m_uniqueId[part] != value) {
        emit anotherController();
        forget();
    }
    m_uniqueId[part] = value;
}
