#pragma once

struct CliArgs;

// The command on every port of --port (given more than once), --ports or
// --all-ports at the same time: each line prefixed with its port, a summary
// table at the end, --report written. Returns 0 when every port succeeded,
// else the largest exit code of any port.
int runOnSeveralPorts(const CliArgs &args);
