#pragma once

#include "firmware/bossaccommand.h"
#include "firmware/flashrun.h"

#include <QObject>
#include <QString>
#include <functional>

class DeviceLink;
class ProcessRunner;

// The low-level flash window (Form4, "SAMBA"): sends the controller into its
// boot loader, builds bossac's command line from the chosen image and
// options into an editable text, and runs that text as written, split into
// program and arguments (no shell). The port is closed for the run and
// reopened at 9600 baud afterwards, whatever happened. Nothing of the
// controller's configuration is read or written.
class LowLevelFlash : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPowerCycleText = QStringLiteral("Power Cylce Device");
    static inline const QString kLoadFailedText = QStringLiteral("firmware load failed");
    // bossac's line when nothing answered on the port.
    static inline const QString kNoDeviceLine = QStringLiteral("No device found on ");

    LowLevelFlash(DeviceLink &link, ProcessRunner &runner, QObject *parent = nullptr);

    // The port name bossac is given; by default the link's own port name.
    void setFlashPort(std::function<QString()> port) { m_flashPort = std::move(port); }

    FlashOptions options;
    // The file the dialog last chose (CommonDialog1's file name).
    QString fileName;
    // The command line as the user sees and edits it.
    QString Text1;

    // "Put Device into SAMBA Mode": the caller then shows kPowerCycleText.
    // While bossac runs nothing is sent: ":SAMBA#" would land in the middle
    // of its transfer. False then.
    bool Command1_Click();
    // "Build Shell Command".
    void Command2_Click();
    // "Execute Shell Command". False when nothing was started: no image
    // chosen yet, a run already on, or the port would not close.
    bool Command4_Click();

    bool isRunning() const { return m_run.isRunning(); }
    void cancel() { m_run.cancel(); }
    // The unlock run goes first unless "Lock" is set.
    QList<FlashCommandLine> runCommands(const QString &commandLine) const;
    // What the command line is about to do that cannot simply be flashed
    // over later: one question each for locking the flash and setting the
    // security bit, asked before Execute with No as the default. Read from
    // the line as it will run, so an option typed in by hand is asked about
    // too.
    static QStringList riskQuestions(const QString &commandLine);
    QString flashPort() const;

signals:
    void commandStarted(const QString &commandLine);
    void outputLine(const QString &line);
    void progress(const BossacProgress &progress);
    // The run has ended and the port is open again: `message` is
    // "Power Cylce Device" or "firmware load failed", with the reason
    // after it when there is one.
    void finished(bool ok, const QString &message, const FlashResult &result);

private:
    void onFinished(const FlashResult &result);

    DeviceLink &m_link;
    FlashRun m_run;
    std::function<QString()> m_flashPort;
};
