#pragma once

#include "link/serialport.h"
#include "sim/controllersession.h"
#include "sim/simoptions.h"

#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

// The port name under which the tool offers the in-process controller.
inline constexpr char kSimulatorPortName[] = "SIMULATOR";

// A controller inside the program, behind the same port interface as a real
// serial port: what is written goes to the controller, and its replies come
// back through the event loop when the line would have brought them, each
// delivery one readyRead. The controller lives as long as the port object:
// closing and opening the port again keeps its registers, as unplugging the
// cable would.
class SimulatedPort : public SerialPort
{
    Q_OBJECT
public:
    using Clock = std::function<SimTime()>;

    explicit SimulatedPort(const SimOptions &options = {}, QObject *parent = nullptr);
    // clock: the controller's time since it started; tests may pass their own.
    SimulatedPort(const SimOptions &options, Clock clock, QObject *parent = nullptr);

    PortOpenResult open(const QString &name, int baud) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool setBaudRate(int baud) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    // Keeps every received command for record(); off by default, as a tool
    // that runs all day would otherwise collect them without end.
    void setRecording(bool on) { m_recording = on; }
    const std::vector<ReceivedCommand> &record() const { return m_record; }

signals:
    void commandReceived(const ReceivedCommand &command);

private:
    void armTimer();
    void deliverNext();

    ControllerSession m_session;
    Clock m_clock;
    QTimer m_timer;
    std::deque<Delivery> m_pending; // in order of due time
    QByteArray m_received;
    std::vector<ReceivedCommand> m_record;
    bool m_recording = false;
    bool m_open = false;
};
