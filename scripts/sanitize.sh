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
# CI runs the tests in ci_tests only: every test of the core that needs no
# other program, and test_clidiag (the instrumented kalvenor-cli against the
# instrumented kalvenor-sim on a pseudo-terminal), and builds only what they
# need. The window tests and the other tests that start programs are left to
# a run by hand: under the sanitizers the instrumented simulator answers
# slower than bossac's read time-out (test_bossac's in-process flashing ends
# in "SAM-BA operation failed" without a sanitizer report), and building the
# window tests as well would double the step's time.
set -euo pipefail
cd "$(dirname "$0")/.."

ci_tests=(test_bootloader test_bulkroutines test_calibration test_clidiag test_co2 test_co2sensor test_codec
  test_configfile test_configload test_datapaths test_diagformat test_diagnostics test_flashtools test_identity
  test_langdll test_messagelog test_navigation test_persist test_portname test_productconfig test_profilebackup
  test_profilefile test_profilewizard test_queue test_receivepath test_savesequence test_session
  test_trendbuffer test_updatewizard)
ctest_args=("$@")
build_targets=()
if [ "${1:-}" = "--ci" ]; then
  ctest_args=(-R "^($(IFS='|'; echo "${ci_tests[*]}"))\$")
  build_targets=(--target "${ci_tests[@]}" kalvenor-cli kalvenor-sim)
fi

bash scripts/setup.sh --packages-only
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVENOR_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)" "${build_targets[@]}"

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
