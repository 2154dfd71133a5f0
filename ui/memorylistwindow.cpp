/*
 * Builds the memory list dialog: a fixed-pitch list over two buttons, each refilling it from one
 * register table through memoryListLines. The dialog holds only a reference to the tables, so each
 * click shows them as they stand then; the constructor fills the list from RTable.
 */
#include "ui/memorylistwindow.h"

#include "device/memorylist.h"
#include "link/registers.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The tables are held by reference, so they must outlive the dialog.
Form6::Form6(const RegisterTables &tables, QWidget *parent)
    : QDialog(parent)
    , m_tables(tables)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Form6"));
    m_list->setObjectName(QStringLiteral("List1"));
    // Fixed pitch, so the hex values stand in one column.
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *nonvol = new QPushButton(QStringLiteral("Nonvol"), this);
    nonvol->setObjectName(QStringLiteral("Command1"));
    auto *flash = new QPushButton(QStringLiteral("flash"), this);
    flash->setObjectName(QStringLiteral("Command2"));
    connect(nonvol, &QPushButton::clicked, this, &Form6::Command1_Click);
    connect(flash, &QPushButton::clicked, this, &Form6::Command2_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(nonvol);
    buttons->addWidget(flash);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(320, 480);
    // Called last, once m_list and its font are set, so the dialog opens on Nonvol.
    Command1_Click();
}

void Form6::Command1_Click()
{
    // Cleared first, so lines of the other table don't stay above the new ones.
    m_list->clear();
    m_list->addItems(memoryListLines(m_tables.RTable));
}

void Form6::Command2_Click()
{
    m_list->clear();
    m_list->addItems(memoryListLines(m_tables.NTable));
}
