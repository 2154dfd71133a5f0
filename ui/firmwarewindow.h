#pragma once

#include "firmware/qtprocessrunner.h"
#include "firmware/updatewizard.h"

#include <QDialog>
#include <functional>

class Dialogs;
class DeviceLink;
class FlashOutputView;
class QLabel;
class QProgressBar;
class QPushButton;

// Form2, "Firmware Update": shows the wizard's step text and button and
// bossac's output, and forwards the button, the timer and closing to the
// wizard, which does all the work.
class Form2 : public QDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        std::function<QString(int16_t)> texts;
        std::function<bool()> noLogoWrite; // the main window's CheckNoLogo
        std::function<QString()> flashPort; // empty: the link's port name
        QString backupFolder; // empty: the user's data directory
        ProcessRunner *runner = nullptr; // empty: bossac through QProcess
        double timeScale = 1.0; // shorter waits for benchmarks
    };

    Form2(DeviceLink &link, Dialogs &dialogs, Setup setup, QWidget *parent = nullptr);
    ~Form2() override;

    UpdateWizard &wizard() { return m_wizard; }
    FlashOutputView *output() const { return m_output; }

    void reject() override;

private:
    void Form_Load();
    void showState();
    void cancelClicked();

    DeviceLink &m_link;
    Dialogs &m_dialogs;
    std::function<QString(int16_t)> m_texts;
    QString m_title;
    QtProcessRunner m_ownRunner;
    UpdateWizard m_wizard;
    QLabel *m_picture;
    QLabel *m_label3;
    QLabel *m_label1;
    QLabel *m_backupLabel;
    QProgressBar *m_progress; // the whole update, not only bossac's pages
    FlashOutputView *m_output;
    QPushButton *m_command2;
    QPushButton *m_cancel;
};
