#pragma once

#include "device/productconfig.h"

#include <QGroupBox>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Product Config" on the diagnostics page: the feature boxes, the
// application id, vendor id and names. It only shows and collects the
// values; its "Write" is enabled by the page when the frame shows what the
// connected controller holds.
class ProductConfigFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ProductConfigFrame(QWidget *parent = nullptr);

    void setFields(const ProductConfigFields &fields);
    ProductConfigFields fields() const;
    void setWriteEnabled(bool enabled);

signals:
    void writeClicked(); // CommandSetCfg

private:
    std::array<QCheckBox *, 28> m_boxes {};
    QComboBox *m_app;
    QLineEdit *m_vendorId;
    QLineEdit *m_vendorName;
    QLineEdit *m_product;
    QPushButton *m_write;
};
