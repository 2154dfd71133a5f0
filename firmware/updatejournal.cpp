/*
 * Builds the journal entry for an ended firmware update: journalEntryFor fills the unit's part
 * under kind "firmware", then the image file, the backup paths, the outcome and a message are
 * added from the wizard's state. failureText turns the wizard's Failure into a sentence; None
 * stands for a run closed before it reached its own outcome.
 */
#include "firmware/updatejournal.h"

#include "files/jobjournal.h"
#include "files/journal.h"
#include "firmware/updatewizard.h"

#include <QCoreApplication>

namespace {

QString tr(const char *source)
{
    return QCoreApplication::translate("UpdateWizard", source);
}

QString failureText(UpdateWizard::Failure failure)
{
    switch (failure) {
    case UpdateWizard::Failure::None:
        return tr("The update did not finish.");
    case UpdateWizard::Failure::ReadFailed:
        return tr("The registers or the logo could not be read; nothing was changed.");
    case UpdateWizard::Failure::Cancelled:
        return tr("No firmware image was chosen; nothing was changed.");
    case UpdateWizard::Failure::BackupFailed:
        return tr("The backup could not be written; nothing was changed.");
    case UpdateWizard::Failure::BossacMissing:
        return tr("bossac could not be started.");
    case UpdateWizard::Failure::ImageRefused:
        return tr("The firmware image was refused; nothing was changed.");
    case UpdateWizard::Failure::NoBootLoader:
        return tr("The boot loader did not answer.");
    case UpdateWizard::Failure::FlashFailed:
        return tr("bossac failed or was stopped.");
    case UpdateWizard::Failure::NoAnswerAfterFlash:
        return tr("The controller did not come back after flashing.");
    case UpdateWizard::Failure::NotVerified:
        return tr("The configuration did not read back as saved.");
    }
    // A value not named in the switch gives an empty text, leaving the detail as the message.
    return {};
}

} // namespace

JournalEntry firmwareJournalEntry(const UpdateWizard &wizard, const DeviceLink &link, bool ok)
{
    JournalEntry entry = journalEntryFor(link, QStringLiteral("firmware"));
    if (!wizard.imagePath().isEmpty())
        entry.files << journalFileOnDisk(wizard.imagePath());
    // Only backups that exist as paths are listed; after a resume they are the files the run was
    // resumed from.
    for (const QString &path : {wizard.backup().configPath, wizard.backup().logoPath}) {
        if (!path.isEmpty())
            entry.backups << path;
    }
    // Only a run ended for lack of a chosen image counts as cancelled; every other failure,
    // including one before the controller was touched, is Failed.
    entry.outcome = ok                                         ? JournalEntry::Outcome::Ok
        : wizard.failure() == UpdateWizard::Failure::Cancelled ? JournalEntry::Outcome::Cancelled
                                                               : JournalEntry::Outcome::Failed;
    if (ok) {
        entry.message = tr("Firmware updated; every configuration register and the logo read back as saved.");
    } else {
        entry.message = failureText(wizard.failure());
        // The wizard's detail follows the fixed sentence after one space, so the journal keeps the
        // specific reason.
        if (!wizard.failureDetail().isEmpty())
            entry.message += QLatin1Char(' ') + wizard.failureDetail();
    }
    return entry;
}
