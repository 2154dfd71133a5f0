/*
 * Builds the about dialog from a text-lookup function. The title, the word-wrapped disclaimer and
 * the window title come from the caller's string IDs, and the version line comes from the
 * application identity. The widgets stack vertically above a single OK button that closes the
 * dialog by accepting it.
 */
#include "ui/aboutbox.h"

#include "app/appidentity.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(const TextSource &texts, QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(texts(101), this))
    , m_version(new QLabel(versionLine(), this))
    , m_disclaimer(new QLabel(disclaimer(texts(10006)), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(texts(106));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_disclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    QFont titleFont = m_title->font();
    // The title is 1.4 times the inherited size, so a 10 pt default becomes 14 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_disclaimer->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    // OK has the accept role, so clicking it emits accepted, which ends the dialog through accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_version);
    layout->addSpacing(12);
    layout->addWidget(m_disclaimer);
    // The stretch takes up any extra height, so the button stays at the bottom when the dialog
    // grows.
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString frmAbout::versionLine()
{
    return QStringLiteral("Version ") + appidentity::Version();
}

// The vendor line, the flashing tool's credit and the rights notice, each on
// its own line and in the language chosen.
QString frmAbout::disclaimer(const QString &rightsText)
{
    // The rights text gets a full stop added.
    return tr("Copyrights") + QLatin1Char('\n') + tr("Bossac: flashing tool of the BOSSA project, by its authors.")
        + QLatin1Char('\n') + rightsText + QLatin1Char('.');
}
