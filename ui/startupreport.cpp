/*
 * ReportCaptions logs the main window's title and the texts of its visible menu-bar entries,
 * joined by commas, as two info lines in the file report category.
 */
#include "ui/startupreport.h"

#include "app/filereport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>

void ReportCaptions(const QMainWindow &window)
{
    QStringList menus;
    for (const QAction *action : window.menuBar()->actions())
        if (action->isVisible())
            menus << action->text();
    qCInfo(filereport::lcFiles).noquote() << "window caption" << window.windowTitle();
    qCInfo(filereport::lcFiles).noquote() << "menus" << menus.join(QStringLiteral(", "));
}
