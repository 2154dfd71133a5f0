// Opens one port the way the tool does and prints how it went: the first line
// is "Opened", "NotFound", "NoPermission", "Busy" or "Other", the second the
// message the user would see. The tests run it as an unprivileged user,
// because root gets past both the permission check and exclusive locks.
#include "link/qtserialport.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: porttry <port name or device path>\n";
        return 2;
    }
    QtSerialPort port;
    const PortOpenResult result = port.open(QString::fromLocal8Bit(argv[1]), kControllerBaud);
    out << portOpenErrorName(result.error) << '\n' << result.message << '\n';
    return result.ok() ? 0 : 1;
}
