#pragma once

#include "co2/co2parser.h"

#include <QObject>
#include <QString>

class DeviceLink;

// The controller's pass-through to its CO2 sensor. While it is on, the
// controller hands everything the tool writes to the sensor and the sensor's
// lines back, so the link's bytes bypass the command queue: they go to the
// sensor parser, and its follow-up commands are written at once.
//
// Driven by explicit calls: Co2EnterMode/Co2LeaveMode, Co2Send, and the
// bytes the link hands over. A controller left in pass-through answers none
// of its own commands, so every way out of the sensor's page (page change,
// window close, command-line exit) ends with Co2LeaveMode.
//
// Sensor commands go out only while the pass-through is on and the port
// that entered it is still open. A lost port ends it at once: after the
// port comes back the controller may have restarted and would take sensor
// commands for its own, so nothing more reaches the sensor until it is
// entered again; only the leave is still owed.
class Co2PassThrough : public QObject
{
    Q_OBJECT
public:
    explicit Co2PassThrough(DeviceLink &link, QObject *parent = nullptr);
    ~Co2PassThrough() override;

    // Pass-through on: ":SZ#" to the controller (a closed port is opened).
    void Co2EnterMode();

    enum class Leave {
        IfEntered, // only when this run entered it (or still owes its leave)
        Always, // whenever the port is open: rescues a controller an earlier
                // run left in the pass-through
    };
    // Stream mode for the sensor, then "!" back to the controller. Also sent
    // when the mode is already off but an earlier leave could not be sent
    // (the port was gone), so the controller is not left behind in it.
    void Co2LeaveMode(Leave when = Leave::IfEntered);
    // Logs "[Tx] " and the text exactly as sent and writes it; false (and
    // nothing sent) when the pass-through is off. A port found closed ends
    // the pass-through like a lost one.
    bool Co2Send(const QString &text);

    bool Co2PassThroughOn() const;
    // The controller may still be in pass-through although the tool left it:
    // the leave could not be sent.
    bool leaveOwed() const { return m_leaveOwed; }

    Co2Parser &parser() { return m_parser; }
    const Co2Parser &parser() const { return m_parser; }

signals:
    // A sensor line asked the page to show a value.
    void updated(const co2::Update &update);
    // Every parsed line (for the command line's read-back).
    void lineReceived(const co2::LineReaction &reaction);
    // The port went away while the pass-through was on; it is off now and
    // its leave is owed.
    void lost();

private:
    void Co2ParseInput(const QByteArray &chars);
    bool sendRaw(const QString &text);
    void onPortLost();

    DeviceLink &m_link;
    Co2Parser m_parser;
    bool m_leaveOwed = false;
};
