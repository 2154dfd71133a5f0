/*
 * Holds the session's line for a wizard. Construction pauses the diagnostics polls, leaves the CO2
 * page when it is in pass-through or running a sequence, and holds page completion. release() lets
 * go at once when the link is idle. Otherwise it waits, through queued connections, for the
 * running sequence to finish, fail or be replaced. releaseNow then drops those connections,
 * releases page completion and emits released() exactly once, since m_held guards it.
 */
#include "app/wizardhold.h"

#include "app/session.h"

WizardHold::WizardHold(AppSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    DeviceLink &link = session.link;
    session.diagnostics.pausePolls();
    Co2Page &co2 = session.co2;
    if (link.Co2PassThrough || co2.readRunning() || co2.writeRunning())
        co2.leave();
    link.holdPageCompletion();
}

WizardHold::~WizardHold()
{
    if (m_held)
        m_session.link.releasePageCompletion();
}

WizardHold *WizardHold::take(AppSession &session)
{
    // Parented to the session, so the session deletes it if released() never comes, and the
    // destructor still releases page completion.
    auto *hold = new WizardHold(session, &session);
    connect(hold, &WizardHold::released, hold, &QObject::deleteLater);
    return hold;
}

void WizardHold::release()
{
    if (!m_held || m_releasing)
        return;
    DeviceLink &link = m_session.link;
    if (!link.isRunning()) {
        releaseNow();
        return;
    }
    // The sequence on the line ends normally, fails, or gives way to one the
    // user starts; in each case the line is free again.
    m_releasing = true;
    for (const auto signal : {&DeviceLink::sequenceFinished, &DeviceLink::sequenceFailed, &DeviceLink::sequenceStarted})
        m_waits << connect(&link, signal, this, &WizardHold::releaseNow, Qt::QueuedConnection);
}

void WizardHold::releaseNow()
{
    if (!m_held)
        return;
    for (const auto &wait : m_waits)
        disconnect(wait);
    m_waits.clear();
    m_held = false;
    m_session.link.releasePageCompletion();
    emit released();
}
