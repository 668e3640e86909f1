#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each
# for a bounded time from the seed corpus in fuzz/corpus. A crash stops the script with its input
# saved under build/fuzz/artifacts. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
scripts/setup.sh clang libclang-rt-14-dev libomp-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${LODE_JOBS:-$(nproc)}" >/dev/null

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
# The reference target starts from the mining seeds.
for target in list_file dataset mining mining_reference slice_cutter share_codec order_lines \
    report_names; do
  seeds=fuzz/corpus/${target%_reference}
  # New inputs go to a scratch corpus so the seed corpus in the repository stays as it is.
  scratch=build/fuzz/corpus/$target
  mkdir -p "$scratch"
  log=build/fuzz/$target.log
  if ! build/fuzz/fuzz/${target}_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$scratch" "$seeds" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed; the input is in $artifacts" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $target: $runs executions in ${seconds} s, no failure"
done
