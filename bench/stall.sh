#!/usr/bin/env bash
# W1: what a stalled input costs. lodeminer reads 1,000,000 generated transactions (about 200 MB)
# from a FIFO on standard input whose writer stops for 4 s after the first 20 MB.
#   W1  processor time (user + system, all threads, from /proc/PID/stat) that lodeminer takes in
#       the last 3 s of the stop, once it has mined what it had, on every core, on two threads
#       and on one (target < 0.1 s on each); the whole run's processor time (GNU time) is shown
#       beside it, with the stop and without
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
mkfifo "$dir/pipe"
tick=$(getconf CLK_TCK)

# ticks PID: the processor time of the process so far, all its threads, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# run THREADS PAUSE: lodeminer reading the FIFO, its writer stopping for PAUSE seconds (0 or 4)
# after the first part; prints the processor seconds of the last 3 s of the stop (0 without
# one), then of the whole run.
run() {
  local stats idle=0 pid t0 t1
  stats=$(mktemp)
  (cd "$dir" && OMP_NUM_THREADS=$1 exec /usr/bin/time -o "$stats" -f '%U %S' "$miner" - \
    <pipe >/dev/null) &
  exec 3>"$dir/pipe"
  cat "$dir/first.csv" >&3
  if (($2 > 0)); then
    # The program is GNU time's child.
    pid=$(pgrep -P $! -n)
    sleep 1
    t0=$(ticks "$pid")
    sleep 3
    t1=$(ticks "$pid")
    idle=$(awk -v a="$t0" -v b="$t1" -v t="$tick" 'BEGIN { printf "%.2f", (b - a) / t }')
  fi
  cat "$dir/rest.csv" >&3
  exec 3>&-
  wait
  echo "$idle $(awk '{ printf "%.2f", $1 + $2 }' "$stats")"
  rm -f "$stats"
}

threads=$(nproc)
samples=$dir/samples
for _ in $(seq "$runs"); do
  for t in "$threads" 2 1; do
    echo "stall$t $(run "$t" 4)"
    echo "plain$t $(run "$t" 0)"
  done
done >"$samples"
med() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$samples" | median; }

echo "runs: $runs (medians), $threads cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for t in "$threads" 2 1; do
  echo "W1 processor time in 3 s of a stalled input, $t threads: $(med "stall$t" 2) s" \
    "(target < 0.1 s); the whole run $(med "stall$t" 3) s with the stop," \
    "$(med "plain$t" 3) s without"
done
