#include "firmware/lowlevelflash.h"

#include "link/devicelink.h"

namespace {

const QString kEnterBootLoader = QStringLiteral(":SAMBA#");

} // namespace

LowLevelFlash::LowLevelFlash(DeviceLink &link, ProcessRunner &runner, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_run(runner)
{
    connect(&m_run, &FlashRun::commandStarted, this, [this](const QString &line) {
        m_link.log.AddLog(QStringLiteral("[bossac] ") + line);
        emit commandStarted(line);
    });
    connect(&m_run, &FlashRun::outputLine, this, &LowLevelFlash::outputLine);
    connect(&m_run, &FlashRun::progress, this, [this](const BossacProgress &progress) {
        m_link.SetProgress(progress.percent / 100.0, Progress::Normal);
        emit this->progress(progress);
    });
    connect(&m_run, &FlashRun::finished, this, &LowLevelFlash::onFinished);
}

QString LowLevelFlash::flashPort() const
{
    return m_flashPort ? m_flashPort() : m_link.portName();
}

void LowLevelFlash::Command1_Click()
{
    m_link.SendMsg(kEnterBootLoader);
}

void LowLevelFlash::Command2_Click()
{
    Text1 = BuildCommand(options, flashPort(), fileName);
}

QList<FlashCommandLine> LowLevelFlash::runCommands(const QString &commandLine) const
{
    QList<FlashCommandLine> commands;
    if (options.unlockFirst())
        commands << unlockCommand(flashPort());
    commands << splitCommandLine(commandLine);
    return commands;
}

bool LowLevelFlash::Command4_Click()
{
    if (fileName.isEmpty() || m_run.isRunning())
        return false;
    m_link.abandonSequence();
    m_link.setBaudRate(kBootLoaderBaud);
    m_link.closePort();
    if (m_link.isPortOpen())
        return false;
    m_run.start(runCommands(Text1));
    return true;
}

void LowLevelFlash::onFinished(const FlashResult &result)
{
    m_link.rx.RawMode = false;
    m_link.setBaudRate(kControllerBaud);
    m_link.rx.clearBuffer();
    m_link.openPort();
    QString message = result.ok() ? kPowerCycleText : kLoadFailedText;
    if (!result.ok() && !result.detail.isEmpty())
        message += QStringLiteral("\n\n") + result.detail;
    emit finished(result.ok(), message, result);
}
