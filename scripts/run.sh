#!/usr/bin/env bash
# Sets up, builds and starts the configuration tool. With no controller
# attached it opens on the built-in simulated controller ("SIMULATOR").
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the programs: the test programs are built by scripts/test.sh, and on a
# fresh two-core machine they are most of the build time.
bash scripts/setup.sh kalvenor-config kalvenor-cli kalvenor-sim
exec build/bin/kalvenor-config "$@"
