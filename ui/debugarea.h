#pragma once

#include <QFrame>

class QCheckBox;
class QPushButton;

// The developer's toolbox under the diagnostics page: the bulk register and
// logo routines, the memory list, the string table export and the two options other windows
// read ("No Logo Write" for the firmware update, "SaveAllNonvol" for saving).
// It only reports clicks.
class DebugArea : public QFrame
{
    Q_OBJECT
public:
    explicit DebugArea(QWidget *parent = nullptr);

    bool noLogoWrite() const; // CheckNoLogo
    bool saveAllNonvol() const; // CheckSaveAll

signals:
    void exportStringTable(); // Command3
    void readLogo();
    void loadLogo();
    void readAllRam();
    void writeAllCnf();
    void readAllFlash();
    void profileToFlash();
    void samba(); // the low-level flash window
    void showNonvol(); // Command14: the memory list window

private:
    QPushButton *addButton(const QString &name, const QString &caption, void (DebugArea::*signal)());

    QCheckBox *m_noLogo;
    QCheckBox *m_saveAll;
};
