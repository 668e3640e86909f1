#!/usr/bin/env bash
# Where lodeminer's time goes, per function: perf's samples of the processor clock on 1,000,000
# lines of bench/slice_cost.sh's baskets (about 30 items a line out of 300), on 1 thread and on the
# default number of threads (OMP_NUM_THREADS when set, otherwise every core). Prints the processor
# time sampled and each function's share of it, the largest first, down to 0.5 %. Then, when the
# release build has it, bench/slice_stages on the first 200,000 of those lines: each stage of a
# slice's mining timed on one thread, the least of 5 rounds.
#
# Usage: bench/profile.sh [MINER]   (without MINER the release build is made and used, with its
# lodeforge; the data lives in $BENCH_DIR when set, kept there for the next run, otherwise in a
# temporary directory removed at the end)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source bench/lib.sh

scripts/setup.sh linux-perf
programs 1 miner=miner/lodeminer -- "$@"
forge=${LODEFORGE:-$root/build/release/generator/lodeforge}
use_work_dir
basket_lists "$work"
[[ -f $work/p1000000.csv ]] || (cd "$work" && "$forge" --seed 42 1000000 p1000000.csv >/dev/null)

# profile THREADS: the shares of one run on THREADS threads ("" for the default).
profile() {
  local data=$work/perf.data
  (cd "$work" && env ${1:+OMP_NUM_THREADS=$1} perf record -q -o "$data" "$miner" -q p1000000.csv \
    >/dev/null 2>&1)
  perf report -i "$data" --no-children --stdio --sort symbol 2>/dev/null |
    awk '/^# Event count/ { printf "  processor time sampled: %.2f s\n", $NF / 1e9 }
         /^ +[0-9.]+%/ { share = $1; sub("%", "", share); if (share + 0 < 0.5) next;
                         name = $0; sub(/^ +[0-9.]+% +\[[^]]*\] /, "", name); sub(/[ -]+$/, "", name);
                         printf "  %5.1f %%  %s\n", share, substr(name, 1, 90) }'
  rm -f "$data"
}

echo "machine: $(nproc --all) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "1 thread:"
profile 1
echo "default threads (${OMP_NUM_THREADS:-$(nproc)}):"
profile ""
stages=$root/build/release/bench/slice_stages
if [[ -x $stages ]]; then
  [[ -f $work/p200000.csv ]] || head -n 200000 "$work/p1000000.csv" >"$work/p200000.csv"
  echo "one slice's stages on 1 thread (bench/slice_stages):"
  # shellcheck disable=SC2046
  "$stages" "$work/p200000.csv" $(seq -f 'c%g' 0 11) -r 5
fi
