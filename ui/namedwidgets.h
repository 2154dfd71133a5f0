#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Controls made with the object name the tests and the window's own code
// find them by (the names the controller's earlier tools gave them).
QPushButton *namedButton(const QString &name, const QString &caption, QWidget *parent);
QLabel *namedLabel(const QString &name, const QString &caption, QWidget *parent);
