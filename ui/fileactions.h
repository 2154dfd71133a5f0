#pragma once

#include "ui/writereport.h"

#include <QObject>
#include <QPointer>

class AppSession;
struct ConfigFile;
class Dialogs;
class Form5;
class QWidget;

// The File menu's "Open" and "Save" and the debug area's "load logo": the
// dialogs and messages around the core's configuration and logo files. The
// main window connects its menu items and buttons to these slots.
class FileActions : public QObject
{
    Q_OBJECT
public:
    FileActions(AppSession &session, Dialogs &dialogs, QWidget *window);

    // The save window while a save is in progress, else null.
    Form5 *saveWindow() const;

public slots:
    // File > Save: opens the "Save Configuration" window, which reads the
    // controller and writes the file.
    void save(bool saveAllNonvol);
    // File > Open: checks the chosen file against the controller's identity
    // and, if it is accepted, writes its configuration into the controller.
    void open();
    // "load logo": sends an accepted logo definition file.
    void loadLogo();

private:
    void warn(const QString &text);
    bool confirmUnsupplied(const ConfigFile &file);
    bool controllerIdentified();

    AppSession &m_session;
    Dialogs &m_dialogs;
    QWidget *m_window;
    QPointer<Form5> m_saveWindow;
    WriteReport m_report;
};
