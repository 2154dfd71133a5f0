/*
 * Runs the low-level flash window's actions on a DeviceLink: Command1 sends ":SAMBA#" to start the
 * boot loader, Command2 builds bossac's command line into Text1, and Command4 hands Text1 to
 * FlashRun. Command4 runs whatever Text1 holds, so Command2 or the user's typing fills it first.
 * While a run is on, FlashRun's start lines, output and progress are passed on as this object's
 * own signals, and each started command is also logged. Before the run the link's port is closed;
 * onFinished puts the link back in normal mode at the controller rate and reopens it, then builds
 * the message for finished().
 */
#include "firmware/lowlevelflash.h"

#include "link/devicelink.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

const QString kEnterBootLoader = QStringLiteral(":SAMBA#");

QString text(const char *source)
{
    return QCoreApplication::translate("LowLevelFlash", source);
}

// bossac's short options may be given alone or with their value attached
// ("-l", "-l0,1"); the long ones as "--lock" or "--lock=0,1".
bool hasOption(const QStringList &arguments, QChar shortName, QLatin1String longName)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("--"))) {
            const QStringView name = QStringView(argument).mid(2).split(u'=').front();
            if (name == longName)
                return true;
        } else if (argument.size() >= 2 && argument[0] == u'-' && argument[1] == shortName) {
            return true;
        }
    }
    return false;
}

} // namespace

LowLevelFlash::LowLevelFlash(DeviceLink &link, ProcessRunner &runner, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_run(runner)
{
    // Each command bossac is started with is logged with a "[bossac] " prefix before the window
    // sees it.
    connect(&m_run, &FlashRun::commandStarted, this, [this](const QString &line) {
        m_link.log.AddLog(QStringLiteral("[bossac] ") + line);
        emit commandStarted(line);
    });
    connect(&m_run, &FlashRun::outputLine, this, &LowLevelFlash::outputLine);
    // bossac reports 0..100 percent and the link's bar takes a fraction, so 45 becomes 0.45.
    connect(&m_run, &FlashRun::progress, this, [this](const BossacProgress &progress) {
        m_link.SetProgress(progress.percent / 100.0, Progress::Normal);
        emit this->progress(progress);
    });
    connect(&m_run, &FlashRun::finished, this, &LowLevelFlash::onFinished);
}

QString LowLevelFlash::flashPort() const
{
    // A port set through setFlashPort wins; without one, bossac gets the port the link itself
    // uses.
    return m_flashPort ? m_flashPort() : m_link.portName();
}

bool LowLevelFlash::Command1_Click()
{
    if (m_run.isRunning())
        return false;
    m_link.SendMsg(kEnterBootLoader);
    return true;
}

QStringList LowLevelFlash::riskQuestions(const QString &commandLine)
{
    const QStringList arguments = splitCommandLine(commandLine).arguments;
    QStringList questions;
    if (hasOption(arguments, u'l', QLatin1String("lock")))
        questions << text("Lock write-protects the flash after writing: before the controller can be flashed "
                          "again, every region must be unlocked (a run without Lock does that first). Flash with "
                          "Lock?");
    if (hasOption(arguments, u's', QLatin1String("security")))
        questions << text("Security sets the processor's security bit: from then on nothing can read or verify its "
                          "flash, not even bossac, and only erasing the whole chip clears the bit again. Flash with "
                          "Security?");
    return questions;
}

void LowLevelFlash::Command2_Click()
{
    Text1 = BuildCommand(options, flashPort(), fileName);
}

QList<FlashCommandLine> LowLevelFlash::runCommands(const QString &commandLine) const
{
    QList<FlashCommandLine> commands;
    // When the options ask for it, the unlock run on the same port is queued ahead of the user's
    // line.
    if (options.unlockFirst())
        commands << unlockCommand(flashPort());
    commands << splitCommandLine(commandLine);
    return commands;
}

bool LowLevelFlash::Command4_Click()
{
    if (fileName.isEmpty() || m_run.isRunning())
        return false;
    // Order matters: the link's pending sequence is dropped so nothing more is sent, then the port
    // is closed for bossac to open.
    m_link.abandonSequence();
    m_link.setBaudRate(kBootLoaderBaud);
    m_link.closePort();
    // If the port stayed open, bossac could not take it, so nothing is started.
    if (m_link.isPortOpen())
        return false;
    m_run.start(runCommands(Text1));
    return true;
}

void LowLevelFlash::onFinished(const FlashResult &result)
{
    // Runs on every outcome: raw mode off, the controller rate back, and leftover bytes from
    // bossac's traffic cleared before the port reopens.
    m_link.rx.RawMode = false;
    m_link.setBaudRate(kControllerBaud);
    m_link.rx.clearBuffer();
    m_link.openPort();
    // A failure with detail "exit code 1" and a "No device found on ..." line gives "firmware load
    // failed", the detail and the boot loader hint, each after a blank line.
    QString message = result.ok() ? kPowerCycleText : kLoadFailedText;
    if (!result.ok() && !result.detail.isEmpty())
        message += QStringLiteral("\n\n") + result.detail;
    // bossac found nothing on the port: the controller was not in its boot
    // loader.
    const bool noBootLoader = std::any_of(result.lastLines.begin(), result.lastLines.end(),
        [](const QString &line) { return line.startsWith(kNoDeviceLine); });
    if (!result.ok() && noBootLoader)
        message += QStringLiteral("\n\n")
            + text("No boot loader answered: press Put Device into SAMBA Mode first, or power-cycle a SAM3N "
                   "controller.");
    emit finished(result.ok(), message, result);
}
