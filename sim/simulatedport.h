#pragma once

#include "link/serialport.h"
#include "sim/controllersession.h"
#include "sim/simoptions.h"

#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class PtyBridge;

// The port name under which the tool offers the in-process controller.
inline constexpr char kSimulatorPortName[] = "SIMULATOR";

// A controller inside the program, behind the same port interface as a real
// serial port: what is written goes to the controller, and its replies come
// back through the event loop when the line would have brought them, each
// delivery one readyRead. The controller lives as long as the port object:
// closing and opening the port again keeps its registers, as unplugging the
// cable would.
//
// The port's baud rate matters only to the boot loader, which answers at
// 115200 alone, as the processor's ROM does; the firmware's protocol is
// understood at any rate.
//
// Another program reaches the same controller through openTerminal(): the
// firmware update closes this port, hands the terminal's device path to
// bossac (its -p option, with -U0) while the controller is in its boot loader
// (after ":SAMBA#"), and opens this port again when bossac has ended, which
// also ends the terminal. The controller then answers as its session says:
// still the boot loader, or the new firmware after a power cycle
// (SimOptions::powerCycleAfterFlash) or bossac's reset (-R).
class SimulatedPort : public SerialPort
{
    Q_OBJECT
public:
    using Clock = std::function<SimTime()>;

    explicit SimulatedPort(const SimOptions &options = {}, QObject *parent = nullptr);
    // clock: the controller's time since it started; tests may pass their own.
    SimulatedPort(const SimOptions &options, Clock clock, QObject *parent = nullptr);
    ~SimulatedPort() override;

    // Serves the controller's line on a new pseudo-terminal and returns its
    // device path ("/dev/pts/5"), or an empty text with *error filled when
    // the system refuses. Commands that arrive there are recorded and
    // signalled as this port's own. An open terminal is replaced.
    QString openTerminal(QString *error);
    void closeTerminal();
    QString terminalPath() const;

    // The controller behind the port, for a look at its state: which
    // personality answers, what its flash holds.
    ControllerSession &session() { return *m_session; }
    // The controller's time now, for the session's questions.
    SimTime now() const { return m_clock(); }

    PortOpenResult open(const QString &name, int baud) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool setBaudRate(int baud) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    bool isSimulated() const override { return true; }

    // Another unit on the same line, as when a controller is swapped on an
    // adapter that stays plugged in: replies in flight are dropped and the
    // new controller answers from its own register set.
    void swapController(const SimOptions &options);

    // Keeps every received command for record(); off by default, as a tool
    // that runs all day would otherwise collect them without end.
    void setRecording(bool on) { m_recording = on; }
    const std::vector<ReceivedCommand> &record() const { return m_record; }
    // Replies on their way to the tool (the sensor's stream not counted).
    bool hasPending() const { return !m_pending.empty(); }

signals:
    void commandReceived(const ReceivedCommand &command);

private:
    SimulatedPort(std::shared_ptr<ControllerSession> session, Clock clock, QObject *parent);
    void keep(const ReceivedCommand &command);
    void enqueue(std::vector<Delivery> deliveries);
    void armTimer();
    void deliverNext();

    std::shared_ptr<ControllerSession> m_session; // shared with the terminal's port
    Clock m_clock;
    std::unique_ptr<SimulatedPort> m_terminalPort;
    std::unique_ptr<PtyBridge> m_terminal;
    QTimer m_timer;
    std::deque<Delivery> m_pending; // in order of due time
    QByteArray m_received;
    std::vector<ReceivedCommand> m_record;
    bool m_recording = false;
    bool m_open = false;
    int m_baud = 0; // the rate the port was set to; the boot loader hears only 115200
};
