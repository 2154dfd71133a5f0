#pragma once

#include "cli/exitcode.h"
#include "firmware/backuprestore.h"

// The exit code of a restore, as the firmware command's: 2 when nothing was
// written because the files or the user said no, 3 when the controller did
// not answer or confirm, 6 when the read-back differs.
inline int restoreExitCode(RestoreOutcome::Failure failure)
{
    switch (failure) {
    case RestoreOutcome::Failure::None:
        return kExitOk;
    case RestoreOutcome::Failure::Refused:
    case RestoreOutcome::Failure::Declined:
        return kExitUsage;
    case RestoreOutcome::Failure::ReadIncomplete:
    case RestoreOutcome::Failure::WriteUnconfirmed:
    case RestoreOutcome::Failure::NoAnswerAfterRestart:
        return kExitNoAnswer;
    case RestoreOutcome::Failure::NotVerified:
        return kExitNotVerified;
    }
    return kExitNoAnswer;
}
