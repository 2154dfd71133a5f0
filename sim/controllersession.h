#pragma once

#include "sim/bootloader.h"
#include "sim/commandframer.h"
#include "sim/controllermodel.h"
#include "sim/embeddedflash.h"
#include "sim/sensorpassthrough.h"
#include "sim/simoptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>
#include <vector>

// One command as the controller received it.
struct ReceivedCommand
{
    int number = 0; // from 1, in the order of arrival
    SimTime at {0}; // when its '#' arrived
    QByteArray command; // ':' .. '#', or a boot loader command through its '#' ("N#")
    bool answered = false;
};

// Bytes the controller puts on the line at a given time, or the line hanging
// up at that time.
struct Delivery
{
    SimTime due {0};
    QByteArray bytes;
    bool hangUp = false;
};

struct SessionOutput
{
    std::vector<ReceivedCommand> commands;
    std::vector<Delivery> deliveries; // in order of due time
};

// A controller on its serial line: assembles commands, lets the model answer
// them, and decides when each reply reaches the other end and which faults
// spoil it. Pure like the model: the caller passes the time and delivers the
// bytes itself (the in-process port on a timer, kalvenor-sim on a
// pseudo-terminal).
//
// ":SAMBA#" hands the line to the processor's boot loader: the firmware
// clears the boot-from-flash flag and restarts into the ROM, which answers
// only its own protocol from then on (see BootLoader), at 115200 baud when
// the line is paced. The controller's firmware runs again after a reset
// command to the processor, or a power cycle (powerCycleAfterFlash), when the
// boot flag is set and the flash is not blank; otherwise the boot loader
// starts again. A controller whose flash was erased or written comes back
// with the factory registers and logo (its stored configuration was in the
// flash) and the firmware version of the new image (firmwareimage.h). The
// controller-protocol faults (drops, noise, splits) do not touch the boot
// loader. A transfer that has not moved on for two seconds (a flash tool
// stopped in the middle) is given up, so the next one is heard.
//
// ":SZ#" on a controller with the CO2 flag passes the line through to its
// CO2 sensor (SensorPassThrough) until a "!"; the sensor's stream arrives
// without being asked, through unprompted().
class ControllerSession
{
public:
    enum class Personality { Controller, BootLoader, Silent };

    explicit ControllerSession(const SimOptions &options);

    // lineRate: the baud rate the sender uses, when known (0: not known).
    // The boot loader understands only 115200; at any other rate its bytes
    // arrive garbled and it does not answer.
    SessionOutput receive(QByteArrayView bytes, SimTime now, int lineRate = 0);

    bool hungUp() const { return m_hungUp; }

    // What the controller sends without being asked (the CO2 sensor's lines
    // through the pass-through) that is due by now, and when more will be.
    SessionOutput unprompted(SimTime now);
    std::optional<SimTime> nextUnprompted() const;
    const SensorPassThrough &sensor() const { return m_sensor; }

    // What answers the line now. A power cycle that is due by `now` has
    // happened.
    Personality personality(SimTime now);
    const EmbeddedFlash &flash() const { return m_flash; }
    // The firmware version the controller reports once it runs (":U04#").
    int16_t firmwareVersion() const { return m_firmwareVersion; }

    // The time an 8N1 line (start bit, 8 data bits, stop bit) needs for this
    // many characters at the paced rate, rounded up; 0 without pacing.
    SimTime lineTime(qsizetype chars) const;

private:
    qsizetype receiveByController(QByteArrayView bytes, SimTime now, SessionOutput &out);
    void receiveByBootLoader(QByteArrayView bytes, SimTime now, SessionOutput &out);
    void enterBootLoader();
    void restartProcessor(SimTime at, uint8_t resetCause);
    void powerCycleIfDue(SimTime now);
    SimTime bootLoaderCharTime() const;
    bool replyLost(int number, char letter) const;
    bool dropped(const QByteArray &command) const;
    SimTime schedule(
        const QByteArray &reply, const CommandFramer::Frame &frame, SimTime now, std::vector<Delivery> &out);

    SimOptions m_options;
    CommandFramer m_framer;
    ControllerModel m_model;
    SensorPassThrough m_sensor;
    EmbeddedFlash m_flash;
    int16_t m_firmwareVersion;
    Personality m_personality = Personality::Controller;
    std::unique_ptr<BootLoader> m_bootLoader;
    int m_count = 0;
    SimTime m_lineFree {0}; // the end of the last reply put on the line
    SimTime m_inputFree {0}; // when the last byte sent to the boot loader has arrived
    bool m_hungUp = false;
};
