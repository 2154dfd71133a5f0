/*
 * A warning bar that stays hidden until showProblem gets a non-empty problem; its button re-emits
 * its click as readClicked.
 */
#include "ui/connectionbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ConnectionBar::ConnectionBar(QWidget *parent)
    : QFrame(parent)
    , m_text(new QLabel(this))
    , m_read(new QPushButton(this))
{
    setObjectName(QStringLiteral("ConnectionBar"));
    m_text->setObjectName(QStringLiteral("ConnectionBarText"));
    m_read->setObjectName(QStringLiteral("ConnectionBarRead"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A warning colour that reads with the dark text of light and dark themes.
    setAutoFillBackground(true);
    // The id selectors match only the frame and its text label, so the Read button keeps the
    // normal style.
    setStyleSheet(QStringLiteral("#ConnectionBar { background: #fde68a; border: 1px solid #b45309; }"
                                 "#ConnectionBarText { color: #1f1300; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_read);
    connect(m_read, &QPushButton::clicked, this, &ConnectionBar::readClicked);
    hide();
}

void ConnectionBar::showProblem(const QString &problem, const QString &advice)
{
    if (problem.isEmpty()) {
        m_text->clear();
        hide();
        return;
    }
    // Example: problem "No answer." with advice "Check the cable." shows "No answer. Check the
    // cable."; empty advice shows the problem alone, and an empty problem hides the bar whatever
    // the advice.
    m_text->setText(advice.isEmpty() ? problem : problem + QLatin1Char(' ') + advice);
    show();
}

void ConnectionBar::setReadCaption(const QString &caption)
{
    m_read->setText(caption);
}

QString ConnectionBar::text() const
{
    return m_text->text();
}
