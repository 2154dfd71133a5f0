#pragma once

#include "device/debugtools.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;

// "DEBUG Flags" (CheckIOE 0..31 and their "Write") and "DEBUG Data"
// (Command6 "Debug1".."Debug7", "Read" and ListDebug). It only shows and
// reports clicks; DiagnosticsPage sends.
class DebugToolsFrame : public QWidget
{
    Q_OBJECT
public:
    explicit DebugToolsFrame(QWidget *parent = nullptr);

    void setFlags(const debugtools::Flags &flags);
    debugtools::Flags flags() const;
    void setDebugLines(const QStringList &lines);

signals:
    void writeFlagsClicked(); // Command8
    void debugClicked(int index); // Command6
    void readClicked(); // Command1

private:
    std::array<QCheckBox *, debugtools::kFlagCount> m_flags {};
    QListWidget *m_list;
};
