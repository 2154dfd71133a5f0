#pragma once

#include "files/journalentry.h"

class DeviceLink;
class UpdateWizard;

// The journal entry of a firmware update run that has ended: the image with
// its SHA-256, the backup, and why the run failed. Every run that started is
// journaled, also one that failed before the controller was touched, so the
// journal shows each attempt on a unit.
JournalEntry firmwareJournalEntry(const UpdateWizard &wizard, const DeviceLink &link, bool ok);
