#pragma once

#include "device/comms.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// FrameComms: the controller's field-bus settings (address, baud rate,
// parity, stop bits and, for BACnet, the device id). It only shows and
// collects the values; Navigation reads and writes the registers.
class CommsFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CommsFrame(QWidget *parent = nullptr);

    void setFields(const CommsFields &fields);
    CommsFields fields() const;
    // Frame title (121 "Comms"), its button (110 "Write"), the address label (5024 "Address").
    void setCaptions(const QString &frame, const QString &write, const QString &address);

signals:
    void writeClicked(); // CommandWriteComms
    void servicePinClicked(); // CmdServicePin1

private:
    QLabel *m_addressLabel;
    QLineEdit *m_address;
    QComboBox *m_baud;
    QComboBox *m_parity;
    QComboBox *m_stopBits;
    QLineEdit *m_deviceId;
    QLabel *m_deviceIdLabel;
    QPushButton *m_servicePin;
    QPushButton *m_write;
};
