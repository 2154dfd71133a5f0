/*
 * Takes a WizardHold for the window and ties its release to the window finishing, or, if the
 * window is destroyed first, removes the hold with its signals blocked.
 */
#include "ui/linehold.h"

#include "app/wizardhold.h"

#include <QDialog>

WizardHold *holdLineWhileOpen(AppSession &session, QDialog *window)
{
    WizardHold *hold = WizardHold::take(session);
    QObject::connect(window, &QDialog::finished, hold, &WizardHold::release);
    QObject::connect(window, &QObject::destroyed, hold, [hold] {
        if (!hold->held() || hold->releasing())
            return;
        // Finished windows released already; this one went with its parent.
        hold->blockSignals(true);
        hold->deleteLater();
    });
    return hold;
}
