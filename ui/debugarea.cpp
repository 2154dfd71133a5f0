/*
 * A panel of debug buttons, each of which only re-emits its click as one of the frame's signals,
 * plus two checkboxes whose states other code reads through noLogoWrite and saveAllNonvol. The
 * buttons fill a three-column grid in list order, and the checkboxes take the row after the last
 * button.
 */
#include "ui/debugarea.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

DebugArea::DebugArea(QWidget *parent)
    : QFrame(parent)
    , m_noLogo(new QCheckBox(QStringLiteral("No Logo Write"), this))
    , m_saveAll(new QCheckBox(QStringLiteral("SaveAllNonvol"), this))
{
    setObjectName(QStringLiteral("FrameDebug"));
    setFrameShape(QFrame::StyledPanel);
    m_noLogo->setObjectName(QStringLiteral("CheckNoLogo"));
    m_saveAll->setObjectName(QStringLiteral("CheckSaveAll"));

    auto *layout = new QGridLayout(this);
    const std::initializer_list<QPushButton *> buttons = {
        addButton(QStringLiteral("CommandReadLogo"), QStringLiteral("Read Logo"), &DebugArea::readLogo),
        addButton(QStringLiteral("CommandLoadLogo"), QStringLiteral("load logo"), &DebugArea::loadLogo),
        addButton(QStringLiteral("CommandReadAllRam"), QStringLiteral("ReadAllRam"), &DebugArea::readAllRam),
        addButton(QStringLiteral("CommandWriteAllCnf"), QStringLiteral("WriteAllCnf"), &DebugArea::writeAllCnf),
        addButton(QStringLiteral("CommandReadAllFlash"), QStringLiteral("ReadAllFlash"), &DebugArea::readAllFlash),
        addButton(
            QStringLiteral("CommandProfileToFlash"), QStringLiteral("Profile to Flash"), &DebugArea::profileToFlash),
        addButton(QStringLiteral("Command14"), QStringLiteral("Show Nonvol"), &DebugArea::showNonvol),
        addButton(QStringLiteral("CommandSamba"), QStringLiteral("Samba"), &DebugArea::samba),
        addButton(QStringLiteral("Command3"), QStringLiteral("Export String Table"), &DebugArea::exportStringTable),
    };
    constexpr int kColumns = 3;
    int i = 0;
    for (QPushButton *button : buttons) {
        layout->addWidget(button, i / kColumns, i % kColumns);
        ++i;
    }
    // Rounds up to the first free row: nine buttons fill rows 0 to 2, so (9 + 2) / 3 puts the
    // checkboxes on row 3; ten buttons would give row 4.
    const int row = (i + kColumns - 1) / kColumns;
    layout->addWidget(m_noLogo, row, 0);
    layout->addWidget(m_saveAll, row, 1);
}

// clicked(bool) connects to a signal that takes no arguments, and the extra argument is dropped;
// the object name lets the button be found with findChild.
QPushButton *DebugArea::addButton(const QString &name, const QString &caption, void (DebugArea::*signal)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, signal);
    return button;
}

bool DebugArea::noLogoWrite() const
{
    return m_noLogo->isChecked();
}

bool DebugArea::saveAllNonvol() const
{
    return m_saveAll->isChecked();
}
