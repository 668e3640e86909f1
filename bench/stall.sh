#!/usr/bin/env bash
# W1: what a stalled input costs. lodeminer reads 1,000,000 generated transactions (about 200 MB)
# from a pipe on standard input whose writer stops for 3 s after the first 20 MB, and the same
# pipe without the stop.
#   W1  processor time (user + system, /usr/bin/time) of lodeminer with the stall less that
#       without it, on every core, on two threads and on one (target < 0.1 s on each)
# Each round runs every variant once, one after the other, so that they share the machine's load;
# the figures are medians over the rounds.
#
# Usage: bench/stall.sh [runs [MINER FORGE]]   (runs defaults to 5; without MINER the release build
# is made and used)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 miner=miner/lodeminer forge=generator/lodeforge -- "$@"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp examples/classes.csv examples/entities.csv "$dir"
(cd "$dir" && "$forge" --seed 5 1000000 t1m.csv)
head -c 20000000 "$dir/t1m.csv" >"$dir/first.csv"
tail -c +20000001 "$dir/t1m.csv" >"$dir/rest.csv"

# cpu THREADS PAUSE: the processor seconds of lodeminer reading the pipe, its writer stopping for
# PAUSE seconds after the first part.
cpu() {
  local stats
  stats=$(mktemp)
  (cd "$dir" && { cat first.csv; sleep "$2"; cat rest.csv; } |
    OMP_NUM_THREADS=$1 /usr/bin/time -o "$stats" -f '%U %S' "$miner" - >/dev/null)
  awk '{ printf "%.2f\n", $1 + $2 }' "$stats"
  rm -f "$stats"
}

threads=$(nproc)
samples=$dir/samples
for _ in $(seq "$runs"); do
  for t in "$threads" 2 1; do
    echo "stall$t $(cpu "$t" 3)"
    echo "plain$t $(cpu "$t" 0)"
  done
done >"$samples"
med() { awk -v n="$1" '$1 == n { print $2 }' "$samples" | median; }

echo "runs: $runs (medians), $threads cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for t in "$threads" 2 1; do
  echo "W1 processor time of a 3 s stall, $t threads:" \
    "$(awk -v a="$(med "stall$t")" -v b="$(med "plain$t")" 'BEGIN { printf "%.2f", a - b }') s" \
    "($(med "stall$t") s with it / $(med "plain$t") s without; target < 0.1 s)"
done
