/*
 * Builds the bossac command lines as a program plus an argument list, so they can run without a
 * shell, and renders them as text for the log and window. splitCommandLine turns a line the user
 * typed back into that same form. BuildCommand instead produces one display string for the
 * low-level flash window, from its check boxes.
 */
#include "firmware/bossaccommand.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

QString portOption(const QString &port)
{
    // The port is glued to the option with no space between them: "ttyUSB0" gives "-pttyUSB0".
    return QStringLiteral("-p") + port;
}

} // namespace

QString bossacMissingText()
{
    return QCoreApplication::translate(
        "Bossac", "The flashing tool bossac cannot be started: install the bossa-cli package.");
}

QString FlashCommandLine::text() const
{
    QStringList words {program};
    for (const QString &argument : arguments) {
        // An empty argument, or one holding a space or a double quote, is wrapped in double
        // quotes. So {"bossac", {"-w", "my image.bin"}} reads as bossac -w "my image.bin".
        if (argument.isEmpty() || argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('"')))
            words << QLatin1Char('"') + argument + QLatin1Char('"');
        else
            words << argument;
    }
    return words.join(QLatin1Char(' '));
}

FlashCommandLine unlockCommand(const QString &port)
{
    return {kBossacProgram, {QStringLiteral("-u"), kForceSerial, portOption(port)}};
}

FlashCommandLine flashCommand(const QString &port, const QString &image)
{
    return {kBossacProgram,
        {QStringLiteral("-e"), QStringLiteral("-w"), QStringLiteral("-b"), QStringLiteral("-v"), kForceSerial,
            portOption(port), image}};
}

FlashCommandLine splitCommandLine(const QString &line)
{
    QStringList words = QProcess::splitCommand(line);
    // A blank line splits into no words, and the result then has an empty program, which
    // FlashRun::startNext reports as not startable.
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    return {program, words};
}

QString BuildCommand(const FlashOptions &options, const QString &port, const QString &fileName)
{
    QString line = QStringLiteral("bossac -w ");
    if (options.erase)
        line += QStringLiteral("-e ");
    // Only Unchecked adds "-u": a greyed Lock box writes "-l", like a checked one.
    line += options.lock == FlashOptions::Unchecked ? QStringLiteral("-u ") : QStringLiteral("-l ");
    if (options.security)
        line += QStringLiteral("-s ");
    if (options.boot)
        line += QStringLiteral("-b ");
    if (options.brownoutDetect)
        line += QStringLiteral("-c ");
    if (options.brownoutReset)
        line += QStringLiteral("-t ");
    if (options.verify)
        line += QStringLiteral("-v ");
    line += kForceSerial + QLatin1Char(' ') + portOption(port);
    line += QStringLiteral(" \"") + fileName + QLatin1Char('"');
    return line;
}
