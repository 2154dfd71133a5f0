#pragma once

class CliSession;
struct CliArgs;

// Runs the command of `args` on an open session: the part of kalvenor-cli
// that is the same on one port and on each port of many.
int runOnSession(CliSession &session, const CliArgs &args);
