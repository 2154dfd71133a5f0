#pragma once

#include "link/portlist.h"

#include <QComboBox>
#include <QList>
#include <QTimer>

// Combo2: the serial ports, each shown with what the system says about it
// ("ttyUSB0 - FTDI FT232R USB UART, serial number A50285BI"). The user picks
// an entry or types a device path and presses Enter.
class PortCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit PortCombo(QWidget *parent = nullptr);

    // Replaces the entries and shows `current` (a listed name or a typed
    // path) without reporting a choice. A path the user is still typing is
    // left alone.
    void setPorts(const QList<PortEntry> &ports, const QString &current);
    // The port name of an entry, or the box's text as typed.
    QString portName(int index) const;

signals:
    void portChosen(const QString &name);

private:
    void request(const QString &name);
    QString typedName() const;

    QList<PortEntry> m_ports;
    QString m_requested;
    QTimer m_report; // one report per choice: Enter may also activate an entry
};
