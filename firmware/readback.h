#pragma once

#include "link/replytracker.h"

#include <QList>
#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

class DeviceLink;

using RegisterValues = std::array<int32_t, 256>;

// Reads back what was written into the controller and compares it with the
// values written: the given registers first, then the logo entries 00..7F
// when a logo was written (two sequences: together they are longer than the
// queue). A register that does not answer counts as differing, as does one
// whose value the controller did not keep: either way the controller does not
// hold what the backup holds.
//
// No register is left out of the comparison: the controller keeps every
// register it is given, apart from its factory registers (device type, date
// code, serial number), which a write leaves as they are and which are read
// from the same unit they were saved from.
class ReadBack : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLogoEntries = 128;

    explicit ReadBack(DeviceLink &link, QObject *parent = nullptr);

    void start(const RegisterValues &registers, const QList<int> &indexes, const std::optional<RegisterValues> &logo);
    // Called on every tick of the step machine that started it: moves from the
    // registers to the logo and compares at the end. True once done.
    bool poll();
    bool done() const { return m_phase == Phase::Done; }
    bool matches() const { return done() && m_differingRegisters.isEmpty() && m_differingLogo.isEmpty(); }
    QList<int> differingRegisters() const { return m_differingRegisters; }
    QList<int> differingLogo() const { return m_differingLogo; }
    // Share of the reads sent so far, 0..1.
    double progress() const;

private:
    enum class Phase { Idle, Registers, Logo, Done };

    void startLogo();
    void compare();
    bool sequenceEnded() const;

    DeviceLink &m_link;
    ReplyTracker m_tracker;
    Phase m_phase = Phase::Idle;
    RegisterValues m_registers {};
    QList<int> m_indexes;
    std::optional<RegisterValues> m_logo;
    QList<int> m_differingRegisters;
    QList<int> m_differingLogo;
};
