#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

// The main window's menu bar: File, Tools (service modes only), Help and
// Language. Object names are those of the menu items (file, load, save,
// tools, fwupdate, ...), so tests and the language step find them.
struct MainMenu
{
    explicit MainMenu(QMenuBar *bar);

    QMenu *file;
    QAction *load;
    QAction *save;
    QAction *compare; // a file with the controller or another file
    QAction *quit;
    QMenu *tools;
    QAction *fwupdate;
    QAction *restoreBackup;
    QAction *profileChange;
    QAction *fleet;
    QAction *journal;
    QMenu *advanced;
    QAction *samba;
    QMenu *help;
    QAction *about;
    QMenu *language;
    QAction *lang1; // English
    QAction *lang2; // Deutsch
};
