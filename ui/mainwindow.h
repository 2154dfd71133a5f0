#pragma once

#include "ui/fileactions.h"
#include "ui/mainmenu.h"
#include "ui/storewarning.h"
#include "ui/writereport.h"

#include <QMainWindow>

class AppSession;
class ConnectionBar;
class Dialogs;
class LogPanel;
class NavTabStrip;
class PageArea;
class PortCombo;
class ProgressDisplay;
class QLabel;
class QPushButton;

// Form1, the main window. It shows the session's state (pages, identity,
// comms frame, log, progress, ports, service modes) and forwards the user's
// clicks to it; the protocol and the settings live in the session.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowHeight = 640;

    Form1(AppSession &session, Dialogs &dialogs, QWidget *parent = nullptr);

    // The load sequence: runs once, when the window is first shown.
    void Form_Load();
    // Puts the texts of the loaded language on the controls.
    void ApplyLanguage();

    // Read by the firmware update ("No Logo Write") and by saving
    // ("SaveAllNonvol").
    bool noLogoWrite() const;
    bool saveAllNonvol() const;

    const MainMenu &menu() const { return m_menu; }

    PageArea *pages() const { return m_pages; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildControls();
    void connectSession();
    void connectMenu();
    void connectDebugArea();
    void showModes();
    void showView();
    void showPorts();
    void showPortProblem(const QString &message);
    void showConnection();
    void exportTrend(int format);
    void openAbout();
    void openMemoryList();
    void openJournal();
    void openProfileChange();
    void openFleet();
    void fwupdate_Click();
    void openRestoreBackup();
    void openLowLevelFlash();
    void writeAllCnf();
    void mainWrite();
    void defaults();
    void calibrateOutputs();
    void exportStringTable();
    void notAvailable(const QString &feature);
    QString title() const;

    AppSession &m_session;
    Dialogs &m_dialogs;
    MainMenu m_menu;
    FileActions m_files;
    WriteReport m_report;
    StoreWarning m_storeWarning;
    NavTabStrip *m_tabs;
    ConnectionBar *m_connection;
    PageArea *m_pages;
    QLabel *m_portLabel;
    PortCombo *m_ports;
    QPushButton *m_read;
    QPushButton *m_write;
    QPushButton *m_defaults;
    QPushButton *m_reset;
    LogPanel *m_log;
    ProgressDisplay *m_progress;
    QLabel *m_status;
    bool m_loaded = false;
    int m_modeWidth = 0; // the width the service modes last asked for
};
