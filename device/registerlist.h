#pragma once

#include <QList>
#include <QString>

// Each register set has indexes 0..255.
inline constexpr int kRegisterCount = 256;

// "5, 7, 100-255": register numbers for a message. A controller that fell
// silent leaves one long run, which would otherwise fill the screen.
QString registerList(const QList<int> &indexes);

// "1E, 28-2B": the same with two-digit upper-case hex indexes, as the register
// map and the command texts name registers.
QString hexRegisterList(const QList<int> &indexes);
