#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers, assert() kept)
# and runs each for a bounded time from the seed corpus in fuzz/corpus, as many at once as there
# are jobs (LODE_JOBS, default every core). A minute a target finds a fault that one input in a
# few thousand near the seeds reaches, the seeds holding what earlier runs found
# (fuzz/corpus/README.md).
# A crash stops the script, after the targets running with it end, with its input saved under
# build/fuzz/artifacts. Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${LODE_JOBS:-$(nproc)}
scripts/setup.sh clang libclang-rt-14-dev libomp-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"

# fuzz_one TARGET: runs the target; its log is build/fuzz/TARGET.log.
fuzz_one() {
  local target=$1
  # The reference target starts from the mining seeds.
  local seeds=fuzz/corpus/${target%_reference}
  # New inputs go to a scratch corpus so the seed corpus in the repository stays as it is.
  local scratch=build/fuzz/corpus/$target
  mkdir -p "$scratch"
  build/fuzz/fuzz/${target}_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$scratch" "$seeds" >"build/fuzz/$target.log" 2>&1
}

targets=(list_file dataset units mining mining_reference slice_cutter share_codec order_lines
  report_names)
failed=()
pids=()
names=()
# Waits for the oldest target still running and reports it.
reap() {
  local pid=${pids[0]} target=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if ! wait "$pid"; then
    tail -n 40 "build/fuzz/$target.log" >&2
    failed+=("$target")
    return
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$target.log")
  echo "fuzz: $target: $runs executions in ${seconds} s, no failure"
}
for target in "${targets[@]}"; do
  while ((${#pids[@]} >= jobs)); do reap; done
  fuzz_one "$target" &
  pids+=($!)
  names+=("$target")
done
while ((${#pids[@]} > 0)); do reap; done
if ((${#failed[@]} > 0)); then
  echo "fuzz: ${failed[*]} failed; the inputs are in $artifacts" >&2
  exit 1
fi
