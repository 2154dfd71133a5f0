/*
 * Runs the simulator as its own program: it either writes a generated firmware image to a file and
 * exits, or serves a simulated controller on a pseudo-terminal until a stop signal or a hang-up
 * ends the event loop. Bad arguments or an unopenable record file exit with 2, a failed image
 * write or terminal set-up with 1. The terminal's device path is printed and flushed only once
 * everything is set up, so a process reading stdout can open it at once.
 */
#include "app/appidentity.h"
#include "app/stopsignals.h"
#include "sim/firmwareimage.h"
#include "sim/ptybridge.h"
#include "sim/simcommandline.h"
#include "sim/simulatedport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    appidentity::Apply(QStringLiteral("kalvenor-sim"));
    QTextStream err(stderr);

    SimCommandLine commandLine;
    if (!commandLine.parse(app.arguments())) {
        err << commandLine.errorText() << Qt::endl;
        return 2;
    }
    if (commandLine.helpRequested()) {
        QTextStream(stdout) << commandLine.helpText();
        return 0;
    }

    if (!commandLine.imagePath().isEmpty()) {
        // The saved file replaces the target only on commit, so a failed write leaves any existing
        // file as it was.
        QSaveFile image(commandLine.imagePath());
        if (!image.open(QIODevice::WriteOnly)
            || image.write(firmwareimage::make(commandLine.imageVersion(), commandLine.imageSize())) < 0
            || !image.commit()) {
            err << "Cannot write " << image.fileName() << ": " << image.errorString() << Qt::endl;
            return 1;
        }
        return 0;
    }

    SimulatedPort port(commandLine.options());
    // A pseudo-terminal carries bytes at no rate of its own: the controller
    // and its boot loader both understand whatever the other end sets.
    port.open(QString::fromLatin1(kSimulatorPortName), 0);

    QFile record(commandLine.recordPath());
    // An empty record path turns recording off; with a path, the file is truncated at the start.
    if (!record.fileName().isEmpty()) {
        if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "Cannot write " << record.fileName() << ": " << record.errorString() << Qt::endl;
            return 2;
        }
        // One line per command, flushed at once, so that a reader sees every
        // command as soon as the controller has it.
        QObject::connect(&port, &SimulatedPort::commandReceived, &app, [&record](const ReceivedCommand &c) {
            // Each line holds the arrival time in whole milliseconds, a space and the raw command
            // bytes.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.at).count();
            record.write(QByteArray::number(qint64(ms)) + ' ' + c.command + '\n');
            record.flush();
        });
    }

    PtyBridge bridge(port);
    QString error;
    StopSignals *stop = nullptr;
    // Signal handlers are installed only after the bridge opened, so an empty error text means the
    // signal set-up failed.
    if (!bridge.open(&error) || !(stop = StopSignals::install(&app))) {
        err << "Cannot serve a pseudo-terminal: " << (error.isEmpty() ? QStringLiteral("signal set-up failed") : error)
            << Qt::endl;
        return 1;
    }
    QObject::connect(stop, &StopSignals::stopRequested, &app, &QCoreApplication::quit);
    // The other end closing the terminal ends the simulator just as a stop signal does.
    QObject::connect(&bridge, &PtyBridge::hungUp, &app, &QCoreApplication::quit);

    std::printf("%s\n", qPrintable(bridge.devicePath()));
    std::fflush(stdout);
    return app.exec();
}
