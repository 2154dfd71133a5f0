/*
 * Two group boxes: a grid of flag checkboxes with a Write button, and a set of debug buttons with
 * a Read button and a list for the returned lines. Clicks only become signals. setFlags and flags
 * copy between the checkboxes and a debugtools::Flags index by index, and setDebugLines replaces
 * the list's contents.
 */
#include "ui/debugtoolsframe.h"

#include "ui/flowlayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kFlagColumns = 8;

} // namespace

DebugToolsFrame::DebugToolsFrame(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    auto *flagsFrame = new QGroupBox(QStringLiteral("DEBUG Flags"), this);
    flagsFrame->setObjectName(QStringLiteral("FrameDebugFlags"));
    auto *flagsLayout = new QGridLayout(flagsFrame);
    for (int i = 0; i < debugtools::kFlagCount; ++i) {
        m_flags[i] = new QCheckBox(debugtools::flagCaption(i), flagsFrame);
        m_flags[i]->setObjectName(QStringLiteral("CheckIOE_%1").arg(i));
        flagsLayout->addWidget(m_flags[i], i / kFlagColumns, i % kFlagColumns);
    }
    auto *writeFlags = new QPushButton(QStringLiteral("Write"), flagsFrame);
    writeFlags->setObjectName(QStringLiteral("Command8"));
    // Integer division puts Write on the row after the last full row of eight, in the last column;
    // with 32 flags that is row 4, column 7.
    flagsLayout->addWidget(writeFlags, debugtools::kFlagCount / kFlagColumns, kFlagColumns - 1);
    connect(writeFlags, &QPushButton::clicked, this, &DebugToolsFrame::writeFlagsClicked);

    auto *dataFrame = new QGroupBox(QStringLiteral("DEBUG Data"), this);
    dataFrame->setObjectName(QStringLiteral("FrameDebugData"));
    auto *dataLayout = new QGridLayout(dataFrame);
    for (int i = 0; i < debugtools::kDebugButtonCount; ++i) {
        // Captions count from 1, while object names and the emitted index count from 0; the lambda
        // copies i so each button reports its own index.
        auto *button = new QPushButton(QStringLiteral("Debug%1").arg(i + 1), dataFrame);
        button->setObjectName(QStringLiteral("Command6_%1").arg(i));
        dataLayout->addWidget(button, i / 4, i % 4);
        connect(button, &QPushButton::clicked, this, [this, i] { emit debugClicked(i); });
    }
    auto *read = new QPushButton(QStringLiteral("Read"), dataFrame);
    read->setObjectName(QStringLiteral("Command1"));
    // The debug buttons run four per row from row 0; Read sits at row 1, column 3, and the list
    // spans rows 0 to 2 in column 4.
    dataLayout->addWidget(read, 1, 3);
    connect(read, &QPushButton::clicked, this, &DebugToolsFrame::readClicked);
    m_list->setObjectName(QStringLiteral("ListDebug"));
    m_list->setMinimumHeight(80);
    dataLayout->addWidget(m_list, 0, 4, 3, 1);

    // Side by side where the page is wide enough, else one below the other.
    auto *layout = new FlowLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(flagsFrame);
    layout->addWidget(dataFrame);
}

void DebugToolsFrame::setFlags(const debugtools::Flags &flags)
{
    for (int i = 0; i < debugtools::kFlagCount; ++i)
        m_flags[i]->setChecked(flags[i]);
}

debugtools::Flags DebugToolsFrame::flags() const
{
    // Starts zeroed, then every flag is set from its checkbox.
    debugtools::Flags flags {};
    for (int i = 0; i < debugtools::kFlagCount; ++i)
        flags[i] = m_flags[i]->isChecked();
    return flags;
}

void DebugToolsFrame::setDebugLines(const QStringList &lines)
{
    m_list->clear();
    m_list->addItems(lines);
}
