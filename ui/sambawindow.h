#pragma once

#include "firmware/lowlevelflash.h"
#include "firmware/qtprocessrunner.h"

#include <QDialog>
#include <functional>

class Dialogs;
class DeviceLink;
class FlashOutputView;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Form4, "SAMBA": the low-level flash window. Its controls feed the core's
// LowLevelFlash, which builds and runs bossac's command line; the window
// shows bossac's output and the result box.
class Form4 : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString title; // the message boxes' title (text 101)
        std::function<QString()> flashPort; // empty: the link's port name
        ProcessRunner *runner = nullptr; // empty: bossac through QProcess
    };

    Form4(DeviceLink &link, Dialogs &dialogs, Setup setup, QWidget *parent = nullptr);

    LowLevelFlash &flash() { return m_flash; }
    FlashOutputView *output() const { return m_output; }

    void reject() override;

private:
    void Command1_Click();
    void Command3_Click();
    void Command2_Click();
    void Command4_Click();
    void takeOptions();
    void setRunning(bool running);
    void runFinished(bool ok, const QString &message);
    QCheckBox *checkBox(const QString &name, const QString &caption, bool checked);

    Dialogs &m_dialogs;
    QString m_title;
    QtProcessRunner m_ownRunner;
    LowLevelFlash m_flash;
    QPushButton *m_command1;
    QLineEdit *m_text2;
    QPushButton *m_command3;
    QCheckBox *m_erase;
    QCheckBox *m_verify;
    QCheckBox *m_boot;
    QCheckBox *m_bod;
    QCheckBox *m_bor;
    QCheckBox *m_lock;
    QCheckBox *m_security;
    QPushButton *m_command2;
    QLineEdit *m_text1;
    QPushButton *m_command4;
    FlashOutputView *m_output;
    bool m_closing = false;
};
