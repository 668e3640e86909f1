#!/usr/bin/env bash
# R1, R2: the R package against the program, on the release build.
#   R1  the mine(path) call / lodeminer on the same file of 1,000,000 generated lines (<= 1.1);
#       mine() counts the measures that its data frame holds in the same pass, so it is also set
#       against lodeminer --format tsv, which counts them too; the whole R process (R's start and
#       library(lodeminer) included) is shown beside it
#   R2  mine() of a data frame of 1,000,000 order lines (the first lines' items, one per row) /
#       lodeminer reading the same rows from a CSV file (--item-column), time and peak RSS, with
#       the R process's RSS once the frame is built
# Each round runs every command once, one after the other, so that they share the machine's
# load; the figures are medians over the rounds.
#
# Usage: bench/r.sh [runs]   (default 5; the work directory is $BENCH_DIR or a fresh temporary
# one, removed at the end unless BENCH_DIR is given)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
build_release
miner=$root/build/release/miner/lodeminer
rscript=(env R_LIBS="$root/build/release/r/library" Rscript "$root/bench/r_mine.R")
use_work_dir
dir=$work
[[ -f $dir/t1m.csv ]] || make_example_dataset "$dir" 1000000 t1m.csv
rows=1000000
[[ -f $dir/orders1m.csv ]] || (cd "$dir" && "${rscript[@]}" csv t1m.csv orders1m.csv "$rows")

program=() measured=() process=() call=() csv=() frame=()
for _ in $(seq "$runs"); do
  program+=("$(run_once "$dir" /dev/null "$miner" --quiet t1m.csv)")
  measured+=("$(run_once "$dir" /dev/null "$miner" --quiet --format tsv t1m.csv)")
  process+=("$(run_once "$dir" /dev/null "${rscript[@]}" path t1m.csv classes.csv)")
  call+=("$(cd "$dir" && "${rscript[@]}" path t1m.csv classes.csv)")
  csv+=("$(run_once "$dir" /dev/null "$miner" --quiet --item-column product \
    --transaction-column order orders1m.csv)")
  frame+=("$(cd "$dir" && "${rscript[@]}" frame t1m.csv classes.csv "$rows")")
done
lines() { printf '%s\n' "$@"; }
p_time=$(lines "${program[@]}" | field 1)
m_time=$(lines "${measured[@]}" | field 1)
c_time=$(lines "${call[@]}" | field 1) c_rss=$(lines "${call[@]}" | field 2)
w_time=$(lines "${process[@]}" | field 1)
s_time=$(lines "${csv[@]}" | field 1) s_rss=$(lines "${csv[@]}" | field 2)
f_time=$(lines "${frame[@]}" | field 1) f_rss=$(lines "${frame[@]}" | field 2)
f_held=$(lines "${frame[@]}" | field 3)

echo "R1  mine(path) ${c_time} s / lodeminer ${p_time} s = $(ratio "$c_time" "$p_time");" \
  "/ lodeminer --format tsv ${m_time} s = $(ratio "$c_time" "$m_time")" \
  "(whole R process ${w_time} s = $(ratio "$w_time" "$p_time"); peak RSS ${c_rss} KB)"
echo "R2  mine(data.frame) ${f_time} s / lodeminer on the CSV ${s_time} s =" \
  "$(ratio "$f_time" "$s_time"); peak RSS ${f_rss} KB (the frame alone ${f_held} KB) /" \
  "${s_rss} KB"
echo "bench: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
