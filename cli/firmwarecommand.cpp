/*
 * Runs a firmware update from the command line by driving an UpdateWizard. The wizard's questions,
 * messages, labels, progress and bossac output become console lines. checkFirmwareArguments
 * validates the image, and any resume backup, before a port is opened. runFirmware wires the
 * prompts and signals, starts the wizard, and blocks in a WaitLoop until runEnded. Afterwards it
 * reports the backup paths and maps the wizard's failure to an exit code. Questions are answered
 * No unless --yes is given, and even then only a limited number of times per question.
 */
#include "cli/commands.h"

#include "app/stringtable.h"
#include "app/waitloop.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/progressline.h"
#include "firmware/imagecheck.h"
#include "firmware/qtprocessrunner.h"
#include "firmware/resumebackup.h"
#include "firmware/updatewizard.h"
#include "sim/flashport.h"

#include <QHash>

namespace {

// The largest flash and SRAM of the family: the processor is not known before
// the controller has been read, and the wizard checks again against its own.
constexpr qint64 kLargestFlash = 256 * 1024;
constexpr qint64 kLargestSram = 64 * 1024;

// --yes answers Yes to a question this many times, then No: waiting for a
// controller that never comes back must end some time.
int yesLimit(const QString &question)
{
    // The re-flash question gets one Yes and every other question two: the second re-flash
    // question, or the third asking of any other, is answered No.
    return question == QLatin1String("Try to re-flash device??") ? 1 : 2;
}

int exitCodeFor(UpdateWizard::Failure failure)
{
    switch (failure) {
    case UpdateWizard::Failure::None:
        return kExitOk;
    case UpdateWizard::Failure::ImageRefused:
    case UpdateWizard::Failure::ResumeRefused:
    case UpdateWizard::Failure::Cancelled:
        return kExitUsage;
    case UpdateWizard::Failure::BackupFailed:
        return kExitFileFailed;
    case UpdateWizard::Failure::BossacMissing:
    case UpdateWizard::Failure::FlashFailed:
        return kExitFlashFailed;
    case UpdateWizard::Failure::NotVerified:
        return kExitNotVerified;
    case UpdateWizard::Failure::ReadFailed:
    case UpdateWizard::Failure::NoBootLoader:
    case UpdateWizard::Failure::NoAnswerAfterFlash:
        return kExitNoAnswer;
    }
    // Reached only for a value outside the enumerators the switch lists.
    return kExitNoAnswer;
}

} // namespace

int checkFirmwareArguments(const FirmwareOptions &options)
{
    const ImageCheck check = checkFirmwareImage(options.image, kLargestFlash, kLargestSram);
    if (!check.ok()) {
        console::err(check.error);
        return kExitUsage;
    }
    // Without --resume only the image is checked; with it, the backup and logo must also read, or
    // the exit code is 2.
    if (options.resume.isEmpty())
        return kExitOk;
    const ResumeBackup backup = readResumeBackup(options.resume, options.resumeLogo);
    if (backup.ok())
        return kExitOk;
    console::err(backup.error);
    return kExitUsage;
}

int runFirmware(CliSession &session, const FirmwareOptions &options)
{
    DeviceLink &link = session.link();
    QtProcessRunner runner;
    // The wizard's texts come from the built-in string table.
    UpdateWizard wizard(link, runner, [](int16_t id) { return stringtable::BuiltInText(id); });
    wizard.setImage(options.image);
    if (!options.resume.isEmpty())
        wizard.setResumeBackup(options.resume, options.resumeLogo);
    // The lambda reads options.noLogo when the wizard asks, not when the wizard is set up; options
    // and link outlive the wizard, which lives only inside this function.
    wizard.setNoLogoWrite([&options] { return options.noLogo; });
    wizard.setFlashPort([&link] { return bossacPortName(link); });

    // The whole update's progress on a terminal, redrawn in place; every
    // message line clears it first.
    // One port of many shows it in its own line instead.
    ProgressLine progress(console::stderrIsTerminal() && !session.showsProgressElsewhere());
    QObject::connect(&wizard, &UpdateWizard::progressChanged, &wizard, [&](double fraction) {
        // int truncates toward zero, so a fraction of 0.456 prints "45%".
        const QString percent = QStringLiteral("%1%").arg(int(fraction * 100));
        // The in-place line is used only when showProgressElsewhere does not take the text.
        if (!session.showProgressElsewhere(QStringLiteral("Firmware update"), percent))
            progress.show(QStringLiteral("Firmware update"), percent);
    });

    QHash<QString, int> asked;
    wizard.setPrompts({
        [&](const QString &question) {
            // The prompt runs on the port's behalf from outside its fiber, so the scope supplies
            // the port for the prefix.
            const console::PortScope scope(session.label());
            // The post-increment means the first asking sees 0: with a limit of 2, askings 0 and 1
            // are Yes and asking 2 is No.
            const int times = asked[question]++;
            const bool yes = options.yes && times < yesLimit(question);
            // The progress line is cleared first, so the message does not run on from the redrawn
            // text.
            progress.clear();
            console::err(
                QStringLiteral("%1 %2").arg(question, yes ? QStringLiteral("yes (--yes)") : QStringLiteral("no")));
            if (!options.yes)
                console::err(QStringLiteral("the question is answered No; --yes answers Yes"));
            return yes;
        },
        [&](const QString &text) {
            const console::PortScope scope(session.label());
            progress.clear();
            // Each paragraph break becomes ": ", keeping a message on one line.
            console::err(QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(": ")));
        },
        [] { return QString(); },
    });

    QString shownLabel;
    QObject::connect(&wizard, &UpdateWizard::changed, &wizard, [&] {
        // changed can fire without a new label, so a label is printed only when it differs from
        // the last one printed.
        if (wizard.Label1() != shownLabel) {
            const console::PortScope scope(session.label());
            shownLabel = wizard.Label1();
            progress.clear();
            console::err(shownLabel);
        }
    });
    QObject::connect(&wizard, &UpdateWizard::flashCommandStarted, &wizard, [&session](const QString &line) {
        const console::PortScope scope(session.label());
        console::err(QStringLiteral("running ") + line);
    });
    QObject::connect(&wizard, &UpdateWizard::flashOutputLine, &wizard, [&](const QString &line) {
        const console::PortScope scope(session.label());
        progress.clear();
        console::err(QStringLiteral("bossac: ") + line);
    });

    WaitLoop loop;
    bool ok = false;
    QObject::connect(&wizard, &UpdateWizard::runEnded, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    // These four calls run in order: load, start the update, start the timer, then wait until
    // runEnded quits the loop and records success.
    wizard.Form_Load();
    wizard.Command2_Click();
    wizard.startTimer();
    loop.exec();
    wizard.stopTimer();
    // A last progress line is cleared, so the summary lines start on a fresh line.
    progress.clear();

    const BackupFiles &backup = wizard.backup();
    // The backup paths are printed on success and on failure alike, whenever a configuration
    // backup was made.
    if (!backup.configPath.isEmpty())
        console::err(QStringLiteral("backup: %1 %2").arg(backup.configPath, backup.logoPath));
    if (ok) {
        console::out(QStringLiteral("Update Complete"));
        return kExitOk;
    }
    // A failed flash shows bossac's exit code and last output lines instead of the failure detail.
    if (wizard.failure() == UpdateWizard::Failure::FlashFailed) {
        const FlashResult &flash = wizard.flashResult();
        console::err(QStringLiteral("bossac exit code %1; its last lines:").arg(flash.exitCode));
        for (const QString &line : flash.lastLines)
            console::err(QStringLiteral("  ") + line);
    } else if (wizard.failure() == UpdateWizard::Failure::NotVerified) {
        console::err(wizard.failureDetail());
    } else if (!wizard.failureDetail().isEmpty()) {
        console::err(wizard.failureDetail());
    }
    console::err(QStringLiteral("Firmware update failed."));
    return exitCodeFor(wizard.failure());
}
