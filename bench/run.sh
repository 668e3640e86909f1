#!/usr/bin/env bash
# Prints the benchmark figures of lodeminer as ratios of medians, each taken over several runs:
#   B1  time of lodeminer / plain reader on 100,000 generated transactions    (target <= 2)
#   B2  time of lodeminer on 1,000,000 / on 100,000 generated transactions     (target <= 11)
#   B3  peak RSS of lodeminer / plain reader on 100,000 generated transactions (target <= 1.5)
#   B4  time of lodeminer / plain reader, 20,000 transactions of ~100 items    (target <= 3)
#   B5  time of lodeforge writing 1,000,000 transactions / cp of its file      (target <= 3), for
#       two list shapes, on all processors and on two, with its peak RSS and instructions per
#       line (bench/forge.sh)
#   S1-S4  the streaming run: time against the plain reader, memory and time from 100,000 to
#       10,000,000 transactions, one thread against all (bench/stream.sh)
#   A1  time of lodeminer --format tsv (and jsonl) / the text output, 1,000,000 transactions, on the
#       default number of threads and on two (bench/measures.sh; target <= 1.3)
#   S5  time of lodeminer on .zst and .gz / on the plain file, 1,000,000 and 10,000,000
#       transactions, on the default number of threads and on two (bench/compressed.sh; .gz target
#       <= 1.3, .zst <= 1.2)
#   O1  time of lodeminer / wc -l on 10,000,000 lines, and the reading stage's speed
#       (bench/cut.sh; target <= 3)
#   W1  the processor time of a stalled input (bench/stall.sh; target < 0.1 s in 3 s)
#   O2, O4, O5  one thread against wc -l, the peak RSS at 10,000,000 lines, lodeminer-mpi on four
#       cores against one thread (bench/slice_cost.sh; run when lodeminer-mpi was built)
# and the time and RSS ratios on the real datasets of ../shared/data that are present (S6).
#
# The data is made with lodeforge from examples/classes.csv and examples/entities.csv; B4 uses a
# class list and a 1,000-entity list made here. lodeforge is taken from the release build, or from
# $LODEFORGE when that is set.
#
# Usage: bench/run.sh [runs]   (runs per figure, default 5; the work directory is $BENCH_DIR or a
# fresh temporary directory, removed at the end unless BENCH_DIR is given)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
build_release

miner=$root/build/release/miner/lodeminer
reader=$root/build/release/bench/plain_reader
forge=${LODEFORGE:-$root/build/release/generator/lodeforge}
if [[ ! -x $forge ]]; then
  echo "bench: no lodeforge at '$forge' (build it, or set LODEFORGE)" >&2
  exit 1
fi

use_work_dir

echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "runs per figure: $runs (medians)"

gen=$work/generated
mkdir -p "$gen"
cp examples/classes.csv examples/entities.csv "$gen"
answers "$work/forge100k" 100000 t100k.csv ""
answers "$work/forge1m" 1000000 t1m.csv ""
answers "$work/mine100k" t100k.csv ""
answers "$work/mine1m" t1m.csv ""
(cd "$gen" && "$forge" <"$work/forge100k" >/dev/null && "$forge" <"$work/forge1m" >/dev/null)

read -r reader_100k_s reader_100k_kb < <(measure "$gen" /dev/null "$reader" t100k.csv)
read -r miner_100k_s miner_100k_kb < <(measure "$gen" "$work/mine100k" "$miner")
read -r miner_1m_s _ < <(measure "$gen" "$work/mine1m" "$miner")
echo "B1 time lodeminer/plain reader, 100,000 transactions: $(ratio "$miner_100k_s" "$reader_100k_s")" \
  "(${miner_100k_s} s / ${reader_100k_s} s; target <= 2, aim 1.3)"
echo "B2 time 1,000,000/100,000 transactions: $(ratio "$miner_1m_s" "$miner_100k_s")" \
  "(${miner_1m_s} s / ${miner_100k_s} s; target <= 11)"
echo "B3 peak RSS lodeminer/plain reader, 100,000 transactions: $(ratio "$miner_100k_kb" "$reader_100k_kb")" \
  "(${miner_100k_kb} KB / ${reader_100k_kb} KB; target <= 1.5)"

# B4: ten classes of 100 entities each, so that a transaction draws about 100 entities.
long=$work/long
mkdir -p "$long"
awk 'BEGIN { for (c = 0; c < 10; c++) printf "%sclass%d:%d", (c ? "," : ""), c, c; print "" }' \
  >"$long/classes.csv"
awk 'BEGIN { for (e = 0; e < 1000; e++) printf "%sentity%d:%d", (e ? "," : ""), e, e % 10; print "" }' \
  >"$long/entities.csv"
answers "$work/forgelong" 20000 long.csv ""
answers "$work/minelong" long.csv ""
(cd "$long" && "$forge" <"$work/forgelong" >/dev/null)
read -r reader_long_s _ < <(measure "$long" /dev/null "$reader" long.csv)
read -r miner_long_s _ < <(measure "$long" "$work/minelong" "$miner")
items=$(awk -F, '{ n += NF } END { printf "%.0f", n / NR }' "$long/long.csv")
echo "B4 time lodeminer/plain reader, 20,000 transactions of ~$items items: $(ratio "$miner_long_s" "$reader_long_s")" \
  "(${miner_long_s} s / ${reader_long_s} s; target <= 3)"

# B5: lodeforge writing 1,000,000 transactions against cp of the file it wrote (bench/forge.sh).
bench/forge.sh "$runs" "$forge"

# Real datasets: the ten most frequent items of each file serve as its classes.
for file in ../shared/data/*.csv; do
  [[ -f $file ]] || continue
  name=$(basename "$file" .csv)
  dir=$work/real/$name
  mkdir -p "$dir"
  # awk reads to the end, where head would close the pipe early and fail it under pipefail.
  tr ',' '\n' <"$file" | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2 |
    sed 's/^ *[0-9]* //' |
    awk 'NR <= 10 { printf "%s%s:%d", (NR > 1 ? "," : ""), $0, NR - 1 } END { print "" }' \
    >"$dir/classes.csv"
  data=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
  answers "$dir/answers" "$data" ""
  read -r r_s r_kb < <(measure "$dir" /dev/null "$reader" "$data")
  read -r m_s m_kb < <(measure "$dir" "$dir/answers" "$miner")
  echo "S6 real $name: time $(ratio "$m_s" "$r_s") (${m_s} s / ${r_s} s)," \
    "peak RSS $(ratio "$m_kb" "$r_kb") (${m_kb} KB / ${r_kb} KB)"
done

# S5: compressed datasets against the plain file, on the 1,000,000 transactions made above and
# 10,000,000 more.
answers "$work/forge10m-s5" 10000000 t10m.csv ""
(cd "$gen" && "$forge" <"$work/forge10m-s5" >/dev/null)
bench/compressed.sh "$runs" "$miner" "$gen" t1m.csv t10m.csv

# A1: the rules with their measures against the rule lines alone, on the same 1,000,000.
bench/measures.sh "$runs" "$miner" "$gen" t1m.csv

# S1-S4: the streaming run, on the files made above and a 10,000,000-transaction file of its own.
bench/stream.sh "$runs" "$miner" "$reader" "$forge" "$gen"

# S7 and S8: the memory of one long transaction, and of a team asked for 1000 threads.
bench/slice_memory.sh "$runs" "$miner"

# O1: 10,000,000 lines against wc -l, and the reading stage's own speed.
bench/cut.sh "$runs" "$miner" "$(dirname "$miner")/../bench/slice_reader" "$forge"
# W1: what 3 s of a stalled input cost.
bench/stall.sh "$runs" "$miner" "$forge"
# O2, O4 and O5: a slice's mining against wc -l, its memory, and lodeminer-mpi on four cores.
if [[ -x $root/build/release/miner/mpi/lodeminer-mpi ]]; then
  bench/slice_cost.sh "$runs" "$miner" "$root/build/release/miner/mpi/lodeminer-mpi"
fi
