#pragma once

#include "ui/writereport.h"

#include <QObject>
#include <QPointer>

class AppSession;
class CompareWindow;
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
    // The compare window while it is open, else null.
    CompareWindow *compareWindow() const;

public slots:
    // File > Save: opens the "Save Configuration" window, which reads the
    // controller and writes the file.
    void save(bool saveAllNonvol);
    // File > Open: checks the chosen file against the controller's identity
    // and, if it is accepted, shows the registers the load will change and
    // on Yes writes its configuration into the controller. Without a
    // controller that answered it shows what the file holds, and writes
    // nothing.
    void open();
    // File > Compare...: a file with the controller, or two files.
    void compare();
    // "load logo": sends an accepted logo definition file.
    void loadLogo();

private:
    void warn(const QString &text);
    bool confirmUnsupplied(const ConfigFile &file);
    bool controllerIdentified(const QString &path);
    bool confirmPreview(const ConfigFile &file, const QString &path);

    AppSession &m_session;
    Dialogs &m_dialogs;
    QWidget *m_window;
    QPointer<Form5> m_saveWindow;
    QPointer<CompareWindow> m_compareWindow;
    WriteReport m_report;
};
