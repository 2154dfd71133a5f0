#include "app/session.h"
#include "sim/portfactory.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    SessionSetup setup;
    setup.makePort = createPort;
    setup.listPorts = BuildPortListWithSimulator;
    AppSession session(std::move(setup));
    WidgetDialogs dialogs;

    Form1 window(session, dialogs);
    window.show();
    return app.exec();
}
