#pragma once

#include "files/profilewizard.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class AppSession;
class Dialogs;
class QComboBox;
class QFrame;
class PathField;
class QLabel;
class QPushButton;
class QToolButton;

// Form3, "Profile change": shows the profile wizard's state and forwards the
// clicks to it; its Timer1 ticks the wizard every 200 ms from the start.
// The wizard's questions are answered with the window's dialogs. Closing the
// window stops the wizard; a sequence it started runs on in the link, and
// while the profile is being written closing asks first.
class Form3 : public QDialog
{
    Q_OBJECT
public:
    Form3(AppSession &session, Dialogs &dialogs, QWidget *parent = nullptr);

    ProfileWizard &wizard() { return *m_wizard; }

    // The title of a message box that has none of its own.
    QString appTitle() const;

protected:
    // Escape, the title bar's close button and close() all come here.
    void reject() override;

private:
    void Form_Load();
    void showState();
    void showProfiles();

    AppSession &m_session;
    Dialogs &m_dialogs;
    std::unique_ptr<ProfileWizard> m_wizard;
    QPushButton *m_command2;
    QToolButton *m_command1;
    QComboBox *m_combo;
    QLabel *m_label1;
    QLabel *m_label2;
    QFrame *m_line1;
    QFrame *m_line2;
    QLabel *m_picture;
    QLabel *m_backupLabel;
    PathField *m_backupPath;
    QStringList m_shownProfiles;
    QTimer m_timer;
};
