#!/usr/bin/env bash
# The cost of mining a slice, against counting the lines of the same file:
#   O2  time of lodeminer on 1 thread / wc -l, 10,000,000 lines (target <= 40)
#   O4  peak RSS of lodeminer on 10,000,000 lines (target < 100 MB) and over 100,000 lines
#       (target <= 1.3), on the default number of threads (OMP_NUM_THREADS when set, otherwise
#       every core)
#   O5  time of lodeminer-mpi, 4 ranks bound to one core each with 1 thread, / lodeminer on
#       1 thread, 10,000,000 lines, mpirun's start included (target <= 0.3)
# The lines are generated baskets of about 30 items out of 300 entities (e0 to e299) in 12 classes
# of 25 (c0 to c11), about 150 bytes a line. The fixed cost of O5 is printed too: mpirun and its
# 4 ranks on a file of one slice (1000 lines). Each round runs every program once, one after the
# other, so that all share the machine's load; the figures are ratios of medians over the rounds.
#
# Usage: bench/slice_cost.sh [runs [MINER MPI_MINER]]   (runs defaults to 5; without MINER the
# release build is made and used, with its lodeforge; the data lives in $BENCH_DIR when set, kept
# there for the next run, otherwise in a temporary directory removed at the end)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 miner=miner/lodeminer mpi_miner=miner/mpi/lodeminer-mpi -- "$@"
forge=${LODEFORGE:-$root/build/release/generator/lodeforge}
use_work_dir
basket_lists "$work"
for size in 100000 10000000; do
  [[ -f $work/w$size.csv ]] || (cd "$work" && "$forge" --seed 42 "$size" "w$size.csv" >/dev/null)
  answers "$work/mine$size" "w$size.csv" ""
done
bytes=$(stat -c %s "$work/w10000000.csv")
head -n 1000 "$work/w100000.csv" >"$work/w1.csv"
answers "$work/mine1" w1.csv ""

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
mpirun=(mpirun -q -n 4 --bind-to core -x OMP_NUM_THREADS=1)

echo "machine: $(nproc --all) cores; data: 10,000,000 lines, $bytes bytes; runs per figure: $runs (medians)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The ranks must print lodeminer's rules before any time counts.
(cd "$work" && "$miner" <mine10000000 >expected.txt)
(cd "$work" && "${mpirun[@]}" "$mpi_miner" <mine10000000 >got.txt)
cmp -s "$work/expected.txt" "$work/got.txt" || { echo "bench: lodeminer-mpi printed other rules" >&2; exit 1; }

round() {
  echo "wc $(run_once "$work" /dev/null wc -l w10000000.csv)"
  echo "one $(run_once "$work" "$work/mine10000000" env OMP_NUM_THREADS=1 "$miner")"
  echo "all $(run_once "$work" "$work/mine10000000" "$miner")"
  echo "small $(run_once "$work" "$work/mine100000" "$miner")"
  echo "mpi $(run_once "$work" "$work/mine10000000" "${mpirun[@]}" "$mpi_miner")"
  echo "mpistart $(run_once "$work" "$work/mine1" "${mpirun[@]}" "$mpi_miner")"
}
samples=$work/samples
for _ in $(seq "$runs"); do round; done >"$samples"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

seconds() { awk -v n="$1" '$1 == n { print $2 }' "$samples" | median; }
kilobytes() { awk -v n="$1" '$1 == n { print $3 }' "$samples" | median; }

wc_s=$(seconds wc)
one_s=$(seconds one)
mpi_s=$(seconds mpi)
all_kb=$(kilobytes all)
small_kb=$(kilobytes small)
echo "O2 time lodeminer on 1 thread / wc -l: $(ratio "$one_s" "$wc_s") (${one_s} s / ${wc_s} s; target <= 40)"
echo "O4 peak RSS 10,000,000 lines: $((all_kb / 1024)) MB (target < 100 MB); over 100,000 lines:" \
  "$(ratio "$all_kb" "$small_kb") (${all_kb} KB / ${small_kb} KB; target <= 1.3)"
echo "O5 time lodeminer-mpi, 4 ranks of 1 thread / lodeminer on 1 thread: $(ratio "$mpi_s" "$one_s")" \
  "(${mpi_s} s / ${one_s} s; target <= 0.3); of which mpirun on one slice: $(seconds mpistart) s"
echo "all threads: $(seconds all) s, $(ratio "$(seconds all)" "$wc_s") x wc -l"
