/*
 * Builds the main window's menu bar and gives every menu and action an object name. Most items are
 * created in the initializer list, which runs in the order the members are declared. Save, Compare
 * and Quit are created in the body instead, after the separators, so that they appear below Open
 * in that order.
 */
#include "ui/mainmenu.h"

#include <QMenuBar>

namespace {

QMenu *addMenu(QMenuBar *bar, const QString &name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(name);
    // The menu's own action is named after the menu plus "Action", for example "fileAction", so it
    // can be found apart from the menu.
    menu->menuAction()->setObjectName(name + QStringLiteral("Action"));
    return menu;
}

QAction *addItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace

MainMenu::MainMenu(QMenuBar *bar)
    : file(addMenu(bar, QStringLiteral("file"), QStringLiteral("File")))
    , load(addItem(file, QStringLiteral("load"), QStringLiteral("Open")))
    , save(nullptr)
    , compare(nullptr)
    , quit(nullptr)
    , tools(addMenu(bar, QStringLiteral("tools"), QStringLiteral("Tools")))
    , fwupdate(addItem(tools, QStringLiteral("fwupdate"), QStringLiteral("Firmware Update")))
    , restoreBackup(addItem(tools, QStringLiteral("restoreBackup"), QStringLiteral("Restore Backup...")))
    , profileChange(addItem(tools, QStringLiteral("profileChange"), QStringLiteral("Profile Change")))
    , fleet(addItem(tools, QStringLiteral("fleet"), QStringLiteral("Fleet")))
    , journal(addItem(tools, QStringLiteral("journal"), QStringLiteral("Journal")))
    , advanced(tools->addMenu(QStringLiteral("Advanced")))
    , samba(addItem(advanced, QStringLiteral("samba"), QStringLiteral("Low Level Flash")))
    , help(addMenu(bar, QStringLiteral("help"), QStringLiteral("Help")))
    , about(addItem(help, QStringLiteral("about"), QStringLiteral("About")))
    , language(addMenu(bar, QStringLiteral("language"), QStringLiteral("Language")))
    , lang1(addItem(language, QStringLiteral("lang1"), QStringLiteral("English")))
    , lang2(addItem(language, QStringLiteral("lang2"), QStringLiteral("Deutsch")))
{
    load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    // Save is created here rather than in the initializer list so that the separator comes between
    // Open and Save.
    save = addItem(file, QStringLiteral("save"), QStringLiteral("Save"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    compare = addItem(file, QStringLiteral("compare"), QStringLiteral("Compare..."));
    file->addSeparator();
    quit = addItem(file, QStringLiteral("quit"), QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The Advanced submenu is made with tools->addMenu directly, not the helper, so its object
    // name is set here.
    advanced->setObjectName(QStringLiteral("advanced"));
    // The active language is ticked, so the menu shows which one is in use.
    for (QAction *item : {lang1, lang2})
        item->setCheckable(true);
}
