/*
 * Buttons and labels created already carrying their object name; a non-null parent owns them under
 * Qt's parent-child rule.
 */
#include "ui/namedwidgets.h"

#include <QLabel>
#include <QPushButton>

QPushButton *namedButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel *namedLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}
