#include "app/appidentity.h"
#include "app/session.h"
#include "sim/portfactory.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"
#include "ui/startupreport.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    appidentity::Apply(QStringLiteral("kalvenor-config"));
    // The desktop matches the window to the installed desktop entry by this
    // id, and takes the name and icon from there.
    QGuiApplication::setDesktopFileName(appidentity::kDesktopId);
    QApplication::setWindowIcon(QIcon::fromTheme(appidentity::kDesktopId, QIcon(QStringLiteral(":/icons/256.png"))));

    SessionSetup setup;
    setup.makePort = createPort;
    setup.listPorts = BuildPortListWithSimulator;
    AppSession session(std::move(setup));
    WidgetDialogs dialogs;

    Form1 window(session, dialogs);
    window.show();
    ReportCaptions(window);
    return app.exec();
}
