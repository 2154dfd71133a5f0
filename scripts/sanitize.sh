#!/usr/bin/env bash
# Builds everything once more with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan and runs the test suite there:
# the programs the tests start (kalvenor-cli, kalvenor-sim) are the
# instrumented ones too. Any sanitizer report ends the program with an error,
# so the test that caused it fails.
#
#   scripts/sanitize.sh [CTEST ARGS...]   the whole suite, or e.g. -R codec
#   scripts/sanitize.sh --ci              the tests CI runs (below)
#
# CI runs the tests in ci_tests only: six core tests and test_clidiag (the
# instrumented kalvenor-cli against the instrumented kalvenor-sim on a
# pseudo-terminal). They are the ones whose run under the sanitizers has
# been checked to pass. The rest of the suite was not yet run to its end
# under the sanitizers: test_bossac's flashing of the in-process controller
# fails there (bossac gives up on a read of the slower instrumented
# controller), the other tests were not run. Add a test to ci_tests once it
# passes here.
set -euo pipefail
cd "$(dirname "$0")/.."

ci_tests='^(test_bootloader|test_bulkroutines|test_calibration|test_co2|test_co2sensor|test_codec|test_clidiag)$'
ctest_args=("$@")
if [ "${1:-}" = "--ci" ]; then
  ctest_args=(-R "$ci_tests")
fi

bash scripts/setup.sh --packages-only
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVENOR_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"

# Leak checks are off by default: the window tests load Qt's platform plugins
# and fontconfig, whose caches live until exit, and the leak checker needs to
# stop the program's threads, which some containers forbid.
# ASAN_OPTIONS=detect_leaks=1 turns them on (scripts/lsan.supp then names what
# is not ours); the tests in ci_tests pass with it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}"
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "${ctest_args[@]}"
