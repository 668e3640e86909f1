#!/usr/bin/env bash
# O1: lodeminer against wc -l on 10,000,000 lines of about 33 items drawn from 300 entities
# (~1.5 GB), on every core and on two threads, and the reading stage's own speed.
#   O1  time of lodeminer on all threads / wc -l on the same file (target <= 3); the same with
#       OMP_NUM_THREADS=2 (shown, no target)
#   O1c time of slice_reader (blocks read and cut into slices as the run's reading stage does, no
#       parsing or mining) / wc -l, and its speed in GB/s (target: not the bound, >= 2 GB/s)
# Each round runs every program once, one after the other, so that all share the machine's load
# alike; the figures are ratios of medians over the rounds, the file read from the page cache.
#
# Usage: bench/cut.sh [runs [MINER SLICER FORGE]]
#   runs defaults to 5. Without MINER, the release build is made and used.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 miner=miner/lodeminer slicer=bench/slice_reader forge=generator/lodeforge -- "$@"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Twelve classes of 25 entities each, short names: ~150 bytes a line.
awk 'BEGIN { for (c = 0; c < 12; c++) printf "%sc%d:%d", (c ? "," : ""), c, c; print "" }' \
  >"$dir/classes.csv"
awk 'BEGIN { for (e = 0; e < 300; e++) printf "%se%d:%d", (e ? "," : ""), e, e % 12; print "" }' \
  >"$dir/entities.csv"
answers "$dir/forge" 10000000 wide.csv ""
(cd "$dir" && "$forge" <forge >/dev/null)
answers "$dir/mine" wide.csv ""
bytes=$(stat -c %s "$dir/wide.csv")
cat "$dir/wide.csv" >/dev/null

round() {
  echo "wc $(run_once "$dir" /dev/null wc -l wide.csv)"
  echo "cut $(run_once "$dir" /dev/null "$slicer" wide.csv)"
  echo "miner $(run_once "$dir" "$dir/mine" env -u OMP_NUM_THREADS "$miner")"
  echo "miner2 $(run_once "$dir" "$dir/mine" env OMP_NUM_THREADS=2 "$miner")"
}
samples=$dir/samples
for _ in $(seq "$runs"); do round; done >"$samples"
med() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$samples" | median; }

echo "runs: $runs (medians), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "O1 time lodeminer all threads / wc -l, 10,000,000 lines ($bytes bytes):" \
  "$(ratio "$(med miner 2)" "$(med wc 2)") ($(med miner 2) s / $(med wc 2) s; target <= 3)"
echo "O1 time lodeminer OMP_NUM_THREADS=2 / wc -l: $(ratio "$(med miner2 2)" "$(med wc 2)")" \
  "($(med miner2 2) s)"
echo "O1c time slice_reader / wc -l: $(ratio "$(med cut 2)" "$(med wc 2)") ($(med cut 2) s," \
  "$(awk -v b="$bytes" -v s="$(med cut 2)" 'BEGIN { printf "%.2f", b / s / 1e9 }') GB/s)"
echo "peak RSS lodeminer all threads: $(med miner 3) KB, OMP_NUM_THREADS=2: $(med miner2 3) KB"
