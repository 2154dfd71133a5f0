#pragma once

#include <QList>
#include <QObject>
#include <array>
#include <cstdint>

class DeviceLink;
struct ReplyEffect;

// Which RTable entries hold a value the connected controller reported, in a
// reply to a read or a write. RTable starts as zeros and the device page
// reads only a handful of registers, so a configuration write of the whole
// table would otherwise put zeros into every setting the tool never read.
// A reply for register 00 or 01 with a value other than the one known means
// another controller: everything known before is forgotten.
class KnownRegisters : public QObject
{
    Q_OBJECT
public:
    explicit KnownRegisters(DeviceLink &link, QObject *parent = nullptr);

    bool isKnown(int index) const;
    // The indexes from `first` to 255 the controller has not reported.
    QList<int> unknownFrom(int first) const;
    const std::array<bool, 256> &known() const { return m_known; }

private:
    void replyDecoded(const ReplyEffect &effect);

    DeviceLink &m_link;
    std::array<bool, 256> m_known {};
    std::array<int32_t, 2> m_identity {}; // registers 00 and 01 when last known
};
