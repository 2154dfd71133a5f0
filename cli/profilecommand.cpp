/*
 * Two commands on profile files. runProfiles lists the numbered profiles in a file, and runProfile
 * applies one to the controller by driving a ProfileWizard from the command line. The wizard's
 * questions are answered from the request, and its messages and log lines go to standard error. A
 * timer ticks the wizard inside a WaitLoop until its outcome changes from Running, the line
 * reports a problem, or the restart poll limit passes. Afterwards the backups are listed and the
 * outcome becomes a message and an exit code.
 */
#include "cli/commands.h"

#include "app/stringtable.h"
#include "app/waitloop.h"
#include "cli/clisession.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "files/profilebackup.h"
#include "files/profilefile.h"
#include "files/profilewizard.h"
#include "link/codec.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

// The controller restarts after the profile's ":SR#" and is polled with ":S#"
// once per wizard tick; it normally answers within a second or two.
constexpr int kRestartPollLimit = 75; // about 15 s

// contents is assigned only when the file opened; on failure the reason is already on standard
// error.
bool readFile(const QString &path, QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        console::err(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    contents = file.readAll();
    return true;
}

// Line and read failures map to no-answer, a failed backup to the file code, and each outcome not
// listed to usage.
int exitFor(ProfileWizard::Outcome outcome)
{
    switch (outcome) {
    case ProfileWizard::Outcome::Succeeded:
        return kExitOk;
    case ProfileWizard::Outcome::BackupFailed:
        return kExitFileFailed;
    case ProfileWizard::Outcome::ReadTimedOut:
    case ProfileWizard::Outcome::ReadIncomplete:
    case ProfileWizard::Outcome::ReadBackTimedOut:
    case ProfileWizard::Outcome::ReadBackMismatch:
    case ProfileWizard::Outcome::WriteUnconfirmed:
        return kExitNoAnswer;
    default:
        return kExitUsage;
    }
}

} // namespace

int runProfiles(const QString &path)
{
    QByteArray contents;
    if (!readFile(path, contents))
        return kExitUsage;
    const QStringList names = profilefile::profileNames(contents);
    if (names.isEmpty()) {
        console::err(QStringLiteral("%1 holds no profile: there is no [profile_0] with a name").arg(path));
        return kExitUsage;
    }
    // Numbers start at 0, as runProfile expects: names {A, B} print "0 A" and "1 B".
    for (int n = 0; n < names.size(); ++n)
        console::out(QStringLiteral("%1 %2").arg(n).arg(names[n]));
    return kExitOk;
}

int runProfile(CliSession &session, const ProfileRequest &request)
{
    QByteArray contents;
    if (!readFile(request.path, contents))
        return kExitUsage;
    const int count = int(profilefile::profileNames(contents).size());
    // With 3 profiles, numbers 0 to 2 pass, and 3 is refused with "has 3 profiles (0 to 2)".
    if (request.number >= count) {
        console::err(QStringLiteral("%1 has %2 profiles (0 to %3); there is no profile %4")
                         .arg(request.path)
                         .arg(count)
                         .arg(count - 1)
                         .arg(request.number));
        return kExitUsage;
    }

    QStringList refused;
    ProfileWizard::Questions questions;
    questions.chooseProfileFile = [&request] { return request.path; };
    // Returning false refuses the key; the names are collected so one message after the loop can
    // list them together.
    questions.confirmMissingKey = [&](profilefile::Key key, const QString &, ProfileWizard::Icon) {
        const QString name = profilefile::keyInfo(key).name;
        if (request.allowMissing) {
            console::err(QStringLiteral("warning: %1 is missing from the profile; zero is written").arg(name));
            return true;
        }
        refused << name;
        return false;
    };
    questions.showMessage = [](const QString &text, ProfileWizard::Icon, bool) { console::err(text); };

    ProfileWizard wizard(session.link(), stringtable::BuiltInText, questions);
    if (!request.noBackup)
        wizard.setBackupWriter(
            [](const RegisterTables &read, QString *error) { return writeProfileChangeBackup(read, error); });
    QObject::connect(&wizard, &ProfileWizard::logLine, [](const QString &line) { console::err(line); });

    WaitLoop loop;
    QTimer timer;
    bool restartTimedOut = false;
    bool lineLost = false;
    // The loop is the receiver context, so this slot ends the wait as soon as the port reports a
    // problem.
    QObject::connect(&session.link(), &DeviceLink::portProblem, &loop, [&](const QString &message) {
        const console::PortScope scope(session.label());
        console::err(message);
        lineLost = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // The wizard's questions and log lines come from its tick.
        const console::PortScope scope(session.label());
        wizard.tick();
        // Idle with a Running outcome and a loaded list means the wizard is waiting for the user's
        // choice after the first Continue.
        if (wizard.ProfileState == ProfileWizard::kIdle && wizard.outcome() == ProfileWizard::Outcome::Running
            && !wizard.profiles().isEmpty()) {
            // The list is shown: pick the profile and press "Continue".
            wizard.selectProfile(request.number);
            wizard.Command2_Click();
        }
        // Counted in polls rather than in time, so the limit scales with the wizard's tick
        // interval.
        if (wizard.ProfileState == ProfileWizard::kRestarting && wizard.resetPolls() > kRestartPollLimit) {
            restartTimedOut = true;
            loop.quit();
        }
        if (wizard.outcome() != ProfileWizard::Outcome::Running)
            loop.quit();
    });
    // The first Continue is pressed before the timer starts, so the first tick already sees the
    // wizard under way.
    wizard.Command2_Click();
    timer.start(ProfileWizard::kInterval);
    loop.exec();
    timer.stop();

    for (const QString &path : wizard.backupPaths())
        console::out(QStringLiteral("backup: %1").arg(QDir::toNativeSeparators(path)));
    // A lost line is checked before the outcome, because the loop may have stopped while the
    // wizard still reported Running.
    if (lineLost)
        return kExitNoAnswer;
    if (restartTimedOut) {
        console::err(QStringLiteral("the controller did not answer after its restart (%1 polls with :S#)")
                         .arg(wizard.resetPolls()));
        return kExitNoAnswer;
    }
    const ProfileWizard::Outcome outcome = wizard.outcome();
    if (!refused.isEmpty())
        console::err(QStringLiteral("%1 is missing from profile %2; nothing was written (--allow-missing writes "
                                    "zero for it)")
                         .arg(refused.join(QStringLiteral(", ")))
                         .arg(request.number));
    if (outcome == ProfileWizard::Outcome::NoCfg)
        console::err(
            QStringLiteral("profile %1 has no valid cfg (eight hex digits); nothing was written").arg(request.number));
    // Register 01 is printed next to the profile's cfg, so the difference can be seen.
    if (outcome == ProfileWizard::Outcome::ReadBackMismatch)
        console::err(QStringLiteral("register 01 reads %1 after the restart, the profile's cfg is %2")
                         .arg(codec::HexLong(session.link().tables.RTable[1]), codec::HexLong(wizard.ProfileCfg)));
    if (outcome == ProfileWizard::Outcome::Succeeded)
        console::out(QStringLiteral("register 01 reads %1: profile %2 applied")
                         .arg(codec::HexLong(wizard.ProfileCfg))
                         .arg(request.number));
    return exitFor(outcome);
}
