/*
 * Builds the "Product Config" box: the feature check boxes laid out seven to a row, then the
 * application id combo, the vendor and product fields below them, and Write. setFields and fields
 * copy values between these widgets and a ProductConfigFields record, field by field. Write starts
 * disabled, only setWriteEnabled changes that, and its click is only forwarded as writeClicked.
 */
#include "ui/productconfigframe.h"

#include "device/registermap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kBoxColumns = 7;

// A maxLength of zero or less leaves the line edit's default limit in place.
QLineEdit *makeEdit(const QString &name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

ProductConfigFrame::ProductConfigFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Product Config"), parent)
    , m_app(new QComboBox(this))
    , m_vendorId(makeEdit(QStringLiteral("TextVendor"), 0, this))
    , m_vendorName(makeEdit(QStringLiteral("TextVendorName"), regmap::kVendorNameBytes - 1, this))
    , m_product(makeEdit(QStringLiteral("TextProduct"), regmap::kProductNameBytes - 1, this))
    , m_write(new QPushButton(QStringLiteral("Write"), this))
{
    setObjectName(QStringLiteral("FrameProductConfig"));
    m_app->setObjectName(QStringLiteral("ComboApp"));
    for (int id = 0; id < regmap::kAppIdCount; ++id)
        m_app->addItem(regmap::appIdCaption(id));
    m_write->setObjectName(QStringLiteral("CommandSetCfg"));
    m_write->setEnabled(false);
    m_write->setToolTip(tr("Enabled when the page has been read from the connected controller."));

    auto *layout = new QGridLayout(this);
    for (int i = 0; i < regmap::kFeatureCount; ++i) {
        m_boxes[i] = new QCheckBox(regmap::featureCaption(i), this);
        m_boxes[i]->setObjectName(QStringLiteral("CheckProfile_%1").arg(i));
        // Box i goes to row i / 7 and column i % 7, so box 9 lands at row 1, column 2.
        layout->addWidget(m_boxes[i], i / kBoxColumns, i % kBoxColumns);
    }
    // Ceiling division gives the first row below the last row of boxes. For example, 28 features
    // in 7 columns fill rows 0 to 3, and the fields start at row 4.
    const int row = (regmap::kFeatureCount + kBoxColumns - 1) / kBoxColumns;
    layout->addWidget(new QLabel(QStringLiteral("AppId"), this), row, 0);
    layout->addWidget(m_app, row, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("VendorId"), this), row, 3);
    layout->addWidget(m_vendorId, row, 4);
    layout->addWidget(new QLabel(QStringLiteral("Vendor"), this), row + 1, 0);
    layout->addWidget(m_vendorName, row + 1, 1, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Product"), this), row + 2, 0);
    layout->addWidget(m_product, row + 2, 1, 1, 2);
    layout->addWidget(m_write, row + 2, 6);

    connect(m_write, &QPushButton::clicked, this, &ProductConfigFrame::writeClicked);
}

void ProductConfigFrame::setFields(const ProductConfigFields &fields)
{
    for (int i = 0; i < regmap::kFeatureCount; ++i)
        m_boxes[i]->setChecked(fields.CheckProfile[i]);
    // An index outside the combo's items clears the selection (-1) instead of leaving the previous
    // application shown.
    m_app->setCurrentIndex(fields.ComboApp >= 0 && fields.ComboApp < m_app->count() ? fields.ComboApp : -1);
    m_vendorId->setText(fields.TextVendor);
    m_vendorName->setText(fields.TextVendorName);
    m_product->setText(fields.TextProduct);
}

ProductConfigFields ProductConfigFrame::fields() const
{
    ProductConfigFields fields;
    for (int i = 0; i < regmap::kFeatureCount; ++i)
        fields.CheckProfile[i] = m_boxes[i]->isChecked();
    // With nothing selected currentIndex is -1, so a -1 set by setFields comes back unchanged.
    fields.ComboApp = m_app->currentIndex();
    fields.TextVendor = m_vendorId->text();
    fields.TextVendorName = m_vendorName->text();
    fields.TextProduct = m_product->text();
    return fields;
}

void ProductConfigFrame::setWriteEnabled(bool enabled)
{
    m_write->setEnabled(enabled);
}
