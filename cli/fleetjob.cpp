/*
 * Runs one command on one unit of a run on several ports. operator() opens a session labelled with
 * the port and reads the controller's identity unless the command is identify. It then expands
 * placeholders in the file argument, runs the command as on a single port and records the files it
 * used. Progress from the session is copied into the unit and announced through the changed
 * callback. m_saveOwners persists across every call on this object, so claimSave can refuse a
 * second port that would save to the same file.
 */
#include "cli/fleetjob.h"

#include "cli/clisession.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/sessioncommand.h"
#include "device/identity.h"
#include "fleet/fleetrun.h"
#include "fleet/placeholders.h"

#include <QFileInfo>

FleetJob::FleetJob(CliArgs args, FleetRun &run, std::function<void()> changed)
    : m_args(std::move(args))
    , m_run(run)
    , m_changed(std::move(changed))
{ }

int FleetJob::operator()(FleetUnit &unit)
{
    CliSession session;
    session.setLabel(unit.port);
    session.setProgressSink([&](const QString &activity, const QString &percent) {
        unit.progress = activity + QLatin1Char(' ') + percent;
        // The number is the text before '%', so "42%" gives 42. Without a '%', indexOf returns -1
        // and left(-1) keeps the whole text, which toInt turns into 0 unless it is a plain number.
        unit.percent = percent.left(percent.indexOf(QLatin1Char('%'))).toInt();
        m_run.touch(unit);
        if (m_changed)
            m_changed();
    });
    QString log;
    if (!m_args.logFile.isEmpty())
        log = placeholders::expand(m_args.logFile, unit).path;
    const int opened = session.open(unit.port, log);
    if (opened != kExitOk)
        return opened;

    // Read first, so the summary names every unit and file names can hold
    // its serial number. A unit that does not answer still gets the
    // command, which says why it failed (the firmware wizard even has a way
    // for a controller stuck in its boot loader).
    bool identified = false;
    SequenceResult identityRead;
    if (m_args.command != QLatin1String("identify")) {
        identityRead = session.run(identity::IdentityRead, QStringLiteral("identify"));
        identified = identityRead.complete();
        if (identified)
            placeholders::fillIdentity(unit, session.link().tables);
        m_run.touch(unit);
    }

    // This is a copy because prepareFile rewrites the file operand in place, while m_args must
    // keep the unexpanded pattern for the next unit.
    CliArgs own = m_args;
    const int operand = own.fileOperand();
    if (operand >= 0) {
        const int prepared = prepareFile(unit, own.operands[operand], identified, identityRead);
        if (prepared != kExitOk)
            return prepared;
    }
    const int code = runOnSession(session, own);
    afterCommand(unit, session, own, code);
    return code;
}

int FleetJob::prepareFile(FleetUnit &unit, QString &path, bool identified, const SequenceResult &identityRead)
{
    // Placeholders need values read from the controller; without a complete identity read the
    // command is refused rather than run on a name built from missing values.
    if (placeholders::hasAny(path)) {
        if (!identified) {
            CliSession::reportIncomplete(identityRead);
            console::err(QStringLiteral("%1 names the controller, which was not read; nothing was done").arg(path));
            return kExitNoAnswer;
        }
        const placeholders::Expansion expansion = placeholders::expand(path, unit);
        if (!expansion.ok()) {
            console::err(expansion.error + QStringLiteral("; nothing was done"));
            return kExitUsage;
        }
        path = expansion.path;
    }
    if (m_args.command == QLatin1String("save")) {
        // The claim is made after expansion, so "{serial}.cfg" collides only when two units expand
        // it to the same path.
        const QString other = claimSave(path, unit.port);
        if (!other.isEmpty()) {
            console::err(QStringLiteral("%1 is saved from %2 in this run; nothing was saved").arg(path, other));
            return kExitUsage;
        }
    }
    if (m_args.command == QLatin1String("firmware")) {
        // The firmware check runs here on the expanded path, because runCommand returns for
        // several ports before its own firmware check.
        const int checked = checkFirmwareArguments(FirmwareOptions {path, m_args.noLogo, m_args.yes});
        if (checked != kExitOk)
            return checked;
    }
    return kExitOk;
}

void FleetJob::afterCommand(FleetUnit &unit, CliSession &session, const CliArgs &own, int code)
{
    const int operand = own.fileOperand();
    // A file that was read counts whatever came of it; a save only when it
    // was written.
    if (operand >= 0 && (own.command != QLatin1String("save") || code == kExitOk))
        unit.files << own.operands[operand];
    if (own.command == QLatin1String("identify") && code == kExitOk)
        placeholders::fillIdentity(unit, session.link().tables);
    if (own.command == QLatin1String("firmware") && code == kExitOk) {
        // A second identity read picks up the version the new firmware reports: FirmwareVersion
        // 123 gives "1.23".
        const SequenceResult after = session.run(identity::IdentityRead, QStringLiteral("identify"));
        if (after.complete())
            unit.firmwareAfter = QString::number(session.link().tables.FirmwareVersion / 100.0, 'f', 2);
    }
}

QString FleetJob::claimSave(const QString &path, const QString &port)
{
    // Keying by absolute path makes "a.cfg" and "./a.cfg" one file. A port claiming its own path
    // again is allowed.
    const QString key = QFileInfo(path).absoluteFilePath();
    const auto it = m_saveOwners.constFind(key);
    if (it != m_saveOwners.constEnd() && *it != port)
        return *it;
    m_saveOwners.insert(key, port);
    return QString();
}
