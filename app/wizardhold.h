#pragma once

#include <QMetaObject>
#include <QObject>

class AppSession;

// A wizard window (profile change, firmware update, saving, restoring a
// backup) owns the line while it is open. Taking the hold stops what the
// pages run on their own (the diagnostics polls, the CO2 page's sequences
// and its pass-through) and keeps the pages from filling themselves when a
// sequence ends: a poll restarted by every page fill would replace each
// sequence the wizard starts, and the wizard would wait for ever for the line
// to fall idle.
//
// release() gives the line back once the sequence on the line has run to its
// end, so a write the wizard started is never cut off by the page read that
// follows; released() then says the pages may read again.
class WizardHold : public QObject
{
    Q_OBJECT
public:
    explicit WizardHold(AppSession &session, QObject *parent = nullptr);
    // Gives the line back at once, without released(): the program is
    // closing, nothing is to be read again.
    ~WizardHold() override;

    // A hold that belongs to the session and deletes itself after
    // released(); the window's helper (ui/linehold.h) releases it when the
    // window closes.
    static WizardHold *take(AppSession &session);

    bool held() const { return m_held; }
    // release() was called and waits for the sequence on the line to end.
    bool releasing() const { return m_held && m_releasing; }
    void release();

signals:
    void released();

private:
    void releaseNow();

    AppSession &m_session;
    bool m_held = true;
    bool m_releasing = false;
    QList<QMetaObject::Connection> m_waits;
};
