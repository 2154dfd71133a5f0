/*
 * Builds the communications group box: an address edit, three lists for baud rate, parity and stop
 * bits, a device ID row with a Service Pin button, and a Write button. setFields shows a
 * CommsFields record, taking list positions as register values, and fields() reads the controls
 * back into a record. The Write and Service Pin clicks leave as this frame's own signals.
 */
#include "ui/commsframe.h"

#include "device/registermap.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The items are the register byte's values in order, so the core's caption
// lists are used as they are.
template <std::size_t N>
QComboBox *makeList(const QString &name, const std::array<QString, N> &items, QWidget *parent)
{
    // The list's items are the core's captions in register-value order, so an item's index is its
    // register value.
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(QStringList(items.begin(), items.end()));
    // A new list starts with nothing selected.
    box->setCurrentIndex(-1);
    return box;
}

// A list keeps "nothing selected" for an index it does not hold, as the
// register byte may carry a value the list has no entry for.
void selectIndex(QComboBox *box, int index)
{
    // If a value of 7 reaches a list with five items, the list shows no selection rather than a
    // wrong entry.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

CommsFrame::CommsFrame(QWidget *parent)
    : QGroupBox(parent)
    , m_addressLabel(new QLabel(QStringLiteral("Address"), this))
    , m_address(new QLineEdit(this))
    , m_baud(makeList(QStringLiteral("Combobaud"), regmap::baudCaptions(), this))
    , m_parity(makeList(QStringLiteral("ComboParity"), regmap::parityCaptions(), this))
    , m_stopBits(makeList(QStringLiteral("ComboStopbits"), regmap::stopBitsCaptions(), this))
    , m_deviceId(new QLineEdit(this))
    , m_deviceIdLabel(new QLabel(QStringLiteral("DeviceId"), this))
    , m_servicePin(new QPushButton(QStringLiteral("Service Pin"), this))
    , m_write(new QPushButton(QStringLiteral("Write"), this))
{
    setObjectName(QStringLiteral("FrameComms"));
    m_address->setObjectName(QStringLiteral("TextAddress"));
    m_deviceId->setObjectName(QStringLiteral("TextDeviceId"));
    m_deviceIdLabel->setObjectName(QStringLiteral("Label18"));
    m_servicePin->setObjectName(QStringLiteral("CmdServicePin1"));
    m_write->setObjectName(QStringLiteral("CommandWriteComms"));
    // The address edit is capped at 60 px.
    m_address->setMaximumWidth(60);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_addressLabel, 0, 0);
    layout->addWidget(m_address, 0, 1);
    layout->addWidget(m_baud, 0, 2);
    layout->addWidget(m_parity, 0, 3);
    layout->addWidget(m_stopBits, 0, 4);
    layout->addWidget(m_write, 0, 5);
    layout->addWidget(m_deviceIdLabel, 1, 0);
    layout->addWidget(m_deviceId, 1, 1, 1, 2);
    layout->addWidget(m_servicePin, 1, 3);
    // The empty column 6 takes up the extra width, keeping the controls packed on the left.
    layout->setColumnStretch(6, 1);

    connect(m_write, &QPushButton::clicked, this, &CommsFrame::writeClicked);
    connect(m_servicePin, &QPushButton::clicked, this, &CommsFrame::servicePinClicked);
    // The frame starts in the state given by a default-constructed CommsFields, including whether
    // the device ID row is shown.
    setFields({});
}

void CommsFrame::setFields(const CommsFields &fields)
{
    m_address->setText(fields.address);
    selectIndex(m_baud, fields.baudIndex);
    selectIndex(m_parity, fields.parityIndex);
    selectIndex(m_stopBits, fields.stopBitsIndex);
    m_deviceId->setText(fields.deviceId);
    // The device ID edit, its label and the Service Pin button are shown or hidden together.
    m_deviceId->setVisible(fields.deviceIdVisible);
    m_deviceIdLabel->setVisible(fields.deviceIdVisible);
    m_servicePin->setVisible(fields.deviceIdVisible);
}

CommsFields CommsFrame::fields() const
{
    CommsFields fields;
    fields.address = m_address->text();
    // A list with no selection reads back as -1.
    fields.baudIndex = m_baud->currentIndex();
    fields.parityIndex = m_parity->currentIndex();
    fields.stopBitsIndex = m_stopBits->currentIndex();
    fields.deviceId = m_deviceId->text();
    // isVisibleTo(this) reports the flag set by setFields even while the frame itself is hidden,
    // where isVisible would report false.
    fields.deviceIdVisible = m_deviceId->isVisibleTo(this);
    return fields;
}

// Only the frame title, the Write caption and the address label are replaced; the device ID label
// and Service Pin keep their texts.
void CommsFrame::setCaptions(const QString &frame, const QString &write, const QString &address)
{
    setTitle(frame);
    m_write->setText(write);
    m_addressLabel->setText(address);
}
