#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 20) and prints, per
# target, how many inputs it ran and how many findings it made. Exits 1 when
# any target found something; the inputs are kept under
# build-fuzz/fuzz-runs/<target>/findings, and can be replayed with
# build-fuzz/bin/<target> FILE.
#
# The targets are built with clang into build-fuzz, from the same sources as
# the programs. Each run starts from the checked-in seed corpus in
# fuzz/corpus/<name>; what it learns goes to build-fuzz/fuzz-runs, never back
# into the repository.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 fuzz_settings
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true

bash scripts/setup.sh --fuzz --packages-only
# A compiler cache, when there is one, serves the instrumented build too
# (CMAKE_CXX_COMPILER_LAUNCHER in the environment overrides this).
launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKALVENOR_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all

targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in build-fuzz/bin/fuzz_*; do targets+=("$(basename "$t")"); done
fi

# The property checks abort with a message; sanitizer reports end the run.
# Recording where each block was allocated costs a third of the time of the
# slower targets (the Qt containers allocate a great deal); a finding's
# report still shows where it broke, and replaying its input (below) with
# the default options adds the allocation and release stacks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:malloc_context_size=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=0
printf '%-22s %14s %9s\n' target executions findings
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  run="build-fuzz/fuzz-runs/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  set +e
  "build-fuzz/bin/$target" "$run/corpus" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$run/findings/" >"$run/log" 2>&1
  status=$?
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log" | tail -1)
  findings=$(find "$run/findings" -type f | wc -l)
  if ((status != 0 && findings == 0)); then
    findings=1 # ended by something that left no input behind; the log says what
  fi
  printf '%-22s %14s %9s\n' "$target" "${executions:-?}" "$findings"
  if ((findings > 0)); then
    failed=1
    grep -E 'property broken|ERROR: |SUMMARY: ' "$run/log" | head -5 | sed 's/^/    /'
    echo "    log: $run/log"
  fi
done
exit "$failed"
