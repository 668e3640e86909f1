#!/usr/bin/env bash
# S7 and S8: the memory of one slice and of a team asked for more threads than it has work for.
#   S7  peak RSS of lodeminer on one transaction of 20,000 distinct items (target < 100 MB) and of
#       40,000 (target < 150 MB), 10 of them classes; the time is shown too (the walks are
#       quadratic in the transaction's length by definition)
#   S8  peak RSS of lodeminer with OMP_NUM_THREADS=1000 / without it, 1000 transactions of about
#       15 items out of 300 (target <= 2); and, when run as root, the same file under a limit of
#       2 processes (prlimit --nproc) as a user of its own: the rules must be printed as without
#       the limit, exit status 0, nothing on standard error
#   S9  peak RSS of lodeminer on a zstd file of one line holding 1 GB of commas between three
#       items / on the same with 10 MB of commas (target <= 1.1: runs of separators cost no
#       memory, whatever their length); an empty file's is shown too
# Each figure is run on the default number of threads and on two (OMP_NUM_THREADS=2), except the
# S8 run with 1000 threads. Each round runs every variant once, one after the other, so that they
# share the machine's load; the figures are medians over the rounds.
#
# Usage: bench/slice_memory.sh [runs [MINER]]   (runs defaults to 5; without MINER the release
# build is made and used)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 miner=miner/lodeminer -- "$@"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"

awk 'BEGIN { for (c = 0; c < 10; c++) printf "%sclass%d:%d", (c ? "," : ""), c, c; print "" }' \
  >"$dir/classes.csv"
# wide N: one line of N distinct items, the 10 classes first.
wide() {
  awk -v n="$1" 'BEGIN {
    for (c = 0; c < 10; c++) printf "class%d,", c
    for (i = 0; i < n - 10; i++) printf "%sitem%d", (i ? "," : ""), i
    print ""
  }' >"$dir/wide$1.csv"
}
wide 20000
wide 40000
# 1000 lines: a class, then 4 to 24 items out of 300.
awk 'BEGIN {
  srand(7)
  for (t = 0; t < 1000; t++) {
    printf "class%d", int(rand() * 10)
    for (k = 4 + int(rand() * 21); k > 0; k--) printf ",item%d", int(rand() * 300)
    print ""
  }
}' >"$dir/narrow.csv"
# commas N: one line of three items with N commas between the second and the third, compressed.
commas() {
  { printf 'class1,item1'; head -c "$1" /dev/zero | tr '\0' ,; printf 'item2\n'; } |
    zstd -q -c >"$dir/commas$1.csv"
}
commas 1000000000
commas 10000000
: >"$dir/empty.csv"
for data in wide20000 wide40000 narrow commas1000000000 commas10000000 empty; do
  answers "$dir/mine-$data" "$data.csv" ""
done
chmod 644 "$dir"/*

# sample NAME DATA THREADS: one run of the miner on DATA with OMP_NUM_THREADS=THREADS (default:
# unset); appends "seconds kilobytes" to $dir/NAME.
sample() {
  local launch=(env -u OMP_NUM_THREADS)
  [[ $3 == default ]] || launch=(env OMP_NUM_THREADS="$3")
  run_once "$dir" "$dir/mine-$2" "${launch[@]}" "$miner" >>"$dir/$1"
}
for _ in $(seq "$runs"); do
  for threads in default 2; do
    sample "s7-20k-$threads" wide20000 "$threads"
    sample "s7-40k-$threads" wide40000 "$threads"
    sample "s8-$threads" narrow "$threads"
  done
  sample s8-1000 narrow 1000
  sample s9-1g commas1000000000 default
  sample s9-10m commas10000000 default
  sample s9-empty empty default
done
med() { cut -d' ' -f"$2" "$dir/$1" | median; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }

echo "runs per figure: $runs (medians)"
for threads in default 2; do
  label=$([[ $threads == default ]] && echo "default threads" || echo "OMP_NUM_THREADS=2")
  echo "S7 peak RSS, one transaction of 20,000 items, $label: $(mb "$(med "s7-20k-$threads" 2)")" \
    "in $(med "s7-20k-$threads" 1) s (target < 100 MB)"
  echo "S7 peak RSS, one transaction of 40,000 items, $label: $(mb "$(med "s7-40k-$threads" 2)")" \
    "in $(med "s7-40k-$threads" 1) s (target < 150 MB)"
done
echo "S8 peak RSS OMP_NUM_THREADS=1000 / default threads, 1000 transactions of 300 items:" \
  "$(ratio "$(med s8-1000 2)" "$(med s8-default 2)")" \
  "($(mb "$(med s8-1000 2)") / $(mb "$(med s8-default 2)"); target <= 2;" \
  "OMP_NUM_THREADS=2: $(mb "$(med s8-2 2)"))"
echo "S9 peak RSS 1 GB of commas / 10 MB of commas: $(ratio "$(med s9-1g 2)" "$(med s9-10m 2)")" \
  "($(mb "$(med s9-1g 2)") / $(mb "$(med s9-10m 2)"); target <= 1.1; an empty file:" \
  "$(mb "$(med s9-empty 2)"))"

if [[ $(id -u) -ne 0 ]]; then
  echo "S8 process limit: skipped (needs root to run the miner as another user)"
  exit 0
fi
(cd "$dir" && env -u OMP_NUM_THREADS "$miner" <mine-narrow >expected.out 2>/dev/null)
status=0
(cd "$dir" && setpriv --reuid=61731 --regid=61731 --clear-groups prlimit --nproc=2 \
  "$miner" <mine-narrow >limited.out 2>limited.err) || status=$?
same=$(cmp -s "$dir/expected.out" "$dir/limited.out" && echo "the same rules" || echo "OTHER OUTPUT")
errors=$([[ -s $dir/limited.err ]] && echo "standard error: $(head -c 200 "$dir/limited.err")" ||
  echo "nothing on standard error")
echo "S8 under prlimit --nproc=2 as user 61731: exit status $status, $same, $errors (target: 0," \
  "the same rules, nothing)"
