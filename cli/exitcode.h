#pragma once

// What kalvenor-cli tells the shell. Scripts that commission many controllers
// branch on these, so every command uses the same ones.
enum ExitCode : int {
    kExitOk = 0,
    kExitFileFailed = 1, // a file could not be written (disk full, no permission)
    kExitUsage = 2, // bad command line or bad input file
    kExitNoAnswer = 3, // the controller did not answer, or the line went away
    kExitPortFailed = 4, // the port could not be opened
    kExitFlashFailed = 5, // bossac failed, could not start, or was stopped
    kExitNotVerified = 6, // the restored configuration did not read back as saved
    kExitDiffer = 7, // diff: the configurations differ
    kExitInterrupted = 130, // stopped by Ctrl-C or SIGTERM (128 + SIGINT, as shells report it)
};
