#!/usr/bin/env bash
# Sets up, builds and starts the configuration tool. With no controller
# attached it opens on the built-in simulated controller ("SIMULATOR").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/bin/kalvenor-config "$@"
