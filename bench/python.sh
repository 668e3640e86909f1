#!/usr/bin/env bash
# P1-P3: the Python module against the program, on the release build.
#   P1  the mine(path) call / lodeminer on the same file of 1,000,000 generated lines (<= 1.1);
#       mine() counts the measures that records(), to_frame() and svg() need in the same pass, so
#       it is also set against lodeminer --format tsv, which counts them too; the whole Python
#       process (interpreter start and import included) is shown beside it
#   P2  mine() of a generator yielding the same lines split into lists of str / P1's call, with
#       the generator's own time (a Python loop over it, no mining) and the peak RSS of both
#   P3  mine() of a DataFrame of 10,000,000 order lines (the first lines' items, one per row) /
#       lodeminer reading the same rows from a CSV file (--item-column), time and peak RSS
# Each round runs every command once, one after the other, so that they share the machine's
# load; the figures are medians over the rounds.
#
# Usage: bench/python.sh [runs]   (default 5; the work directory is $BENCH_DIR or a fresh
# temporary one, removed at the end unless BENCH_DIR is given)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
build_release
miner=$root/build/release/miner/lodeminer
python=(env PYTHONPATH="$root/build/release/python" /usr/bin/python3 "$root/bench/python_mine.py")
if [[ -n ${BENCH_DIR:-} ]]; then
  dir=$BENCH_DIR
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
[[ -f $dir/t1m.csv ]] || make_example_dataset "$dir" 1000000 t1m.csv
rows=10000000
[[ -f $dir/orders.csv ]] || (cd "$dir" && "${python[@]}" csv t1m.csv orders.csv "$rows")

program=() measured=() process=() call=() generator=() iterate=() csv=() frame=()
for _ in $(seq "$runs"); do
  program+=("$(run_once "$dir" /dev/null "$miner" --quiet t1m.csv)")
  measured+=("$(run_once "$dir" /dev/null "$miner" --quiet --format tsv t1m.csv)")
  process+=("$(run_once "$dir" /dev/null "${python[@]}" path t1m.csv classes.csv)")
  call+=("$(cd "$dir" && "${python[@]}" path t1m.csv classes.csv)")
  generator+=("$(cd "$dir" && "${python[@]}" generator t1m.csv classes.csv)")
  iterate+=("$(cd "$dir" && "${python[@]}" iterate t1m.csv classes.csv)")
  csv+=("$(run_once "$dir" /dev/null "$miner" --quiet --item-column product \
    --transaction-column order orders.csv)")
  frame+=("$(cd "$dir" && "${python[@]}" frame t1m.csv classes.csv "$rows")")
done
lines() { printf '%s\n' "$@"; }
p_time=$(lines "${program[@]}" | field 1) p_rss=$(lines "${program[@]}" | field 2)
m_time=$(lines "${measured[@]}" | field 1)
c_time=$(lines "${call[@]}" | field 1) c_rss=$(lines "${call[@]}" | field 2)
w_time=$(lines "${process[@]}" | field 1)
g_time=$(lines "${generator[@]}" | field 1) g_rss=$(lines "${generator[@]}" | field 2)
i_time=$(lines "${iterate[@]}" | field 1)
s_time=$(lines "${csv[@]}" | field 1) s_rss=$(lines "${csv[@]}" | field 2)
f_time=$(lines "${frame[@]}" | field 1) f_rss=$(lines "${frame[@]}" | field 2)
f_held=$(lines "${frame[@]}" | field 3)

echo "P1  mine(path) ${c_time} s / lodeminer ${p_time} s = $(ratio "$c_time" "$p_time");" \
  "/ lodeminer --format tsv ${m_time} s = $(ratio "$c_time" "$m_time")" \
  "(whole Python process ${w_time} s = $(ratio "$w_time" "$p_time"))"
echo "P2  mine(generator) ${g_time} s = $(ratio "$g_time" "$c_time") x P1's call;" \
  "the generator alone ${i_time} s; peak RSS ${g_rss} KB / P1's ${c_rss} KB =" \
  "$(ratio "$g_rss" "$c_rss")"
echo "P3  mine(DataFrame) ${f_time} s / lodeminer on the CSV ${s_time} s =" \
  "$(ratio "$f_time" "$s_time"); peak RSS ${f_rss} KB (the frame alone ${f_held} KB) /" \
  "${s_rss} KB"
echo "bench: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
