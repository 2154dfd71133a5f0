#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class DeviceLink;
struct ReplyEffect;

// Which RTable entries hold a value the connected controller reported, in a
// reply to a read or a write. RTable starts as zeros and the device page
// reads only a handful of registers, so a configuration write of the whole
// table would otherwise put zeros into every setting the tool never read.
//
// The record belongs to one controller. It is forgotten when a reply shows
// another one (register 00, 01 or the serial number 03, or the unique id
// U 00..03, differs from the value known), when the link takes another
// port, and when the connection is lost: two units of one model share 00
// and 01, and a unit swapped on an unplugged adapter is another unit.
class KnownRegisters : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSerialNumber = 0x03;
    static constexpr int kUniqueIdParts = 4; // U 00..03

    explicit KnownRegisters(DeviceLink &link, QObject *parent = nullptr);

    bool isKnown(int index) const;
    // The indexes from `first` to 255 the controller has not reported.
    QList<int> unknownFrom(int first) const;
    const std::array<bool, 256> &known() const { return m_known; }
    // Everything is unknown again.
    void forget();

signals:
    // The record was dropped because another controller answered, or the
    // port changed or was lost.
    void forgotten();
    // A reply showed another controller than the one known (emitted before
    // forgotten()).
    void anotherController();

private:
    void replyDecoded(const ReplyEffect &effect);
    void registerReported(int index);
    void uniqueIdReported(int part);

    DeviceLink &m_link;
    std::array<bool, 256> m_known {};
    // The identity as last reported: registers 00, 01, 03 and U 00..03.
    std::array<std::optional<int32_t>, kSerialNumber + 1> m_identity {};
    std::array<std::optional<QString>, kUniqueIdParts> m_uniqueId {};
};
