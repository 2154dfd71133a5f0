#include "fleet/fleetunit.h"

namespace {

// A command ends with at most this many lines about why it failed; earlier
// lines are its running commentary (the firmware wizard's steps, bossac).
constexpr qsizetype kReasonLines = 3;

} // namespace

QStringList FleetUnit::reasons() const
{
    if (!finished() || exitCode == 0)
        return {};
    return messages.mid(std::max<qsizetype>(0, messages.size() - kReasonLines));
}

QString FleetUnit::outcome() const
{
    if (!finished())
        return QStringLiteral("running");
    if (exitCode == 0)
        return QStringLiteral("ok");
    const QStringList why = reasons();
    if (!why.isEmpty())
        return why.first();
    return QStringLiteral("exit %1").arg(exitCode);
}
