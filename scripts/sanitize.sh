#!/usr/bin/env bash
# Builds everything once more with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan and runs the whole test suite
# there: the programs the tests start (kalvenor-cli, kalvenor-sim) are the
# instrumented ones too. Any sanitizer report ends the program with an error,
# so the test that caused it fails.
#
#   scripts/sanitize.sh [CTEST ARGS...]      e.g. scripts/sanitize.sh -R codec
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --packages-only
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVENOR_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"

# Leak checks are off by default: the window tests load Qt's platform plugins
# and fontconfig, whose caches live until exit. ASAN_OPTIONS=detect_leaks=1
# turns them on (scripts/lsan.supp then names what is not ours).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}"
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
