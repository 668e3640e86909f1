#!/usr/bin/env bash
# L1 and L2: order-line input against the same transactions as a basket file, on the default
# number of threads.
#   L1  time of lodeminer --sorted on 10,000,000 order lines (1,000,000 transactions of 10 items,
#       rows of a transaction adjacent) / on the basket file (target <= 1.3); peak RSS of that run
#       / of the same input cut to its first 100,000 rows (target <= 1.3)
#   L2  time of lodeminer without --sorted on the same rows shuffled / on the basket file
#       (target <= 5); its peak RSS, recorded
# The basket file is the first 10 items of each of 1,000,000 lines that lodeforge makes from the
# example lists; the order lines are "order,item" rows made from it by awk, with a header. Each
# round runs every variant once, one after the other, so they share the machine's load; the
# figures are ratios of medians over the rounds. Beside them, csv_reader (the CSV reading alone,
# one thread, no grouping or mining) times the serial floor of an order-line run.
#
# Usage: bench/orderlines.sh [runs [MINER FORGE READER]]
#   runs defaults to 5. Without MINER, the release build is made. OMP_NUM_THREADS caps the
#   threads as for lodeminer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 miner=miner/lodeminer forge=generator/lodeforge reader=bench/csv_reader -- "$@"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp examples/classes.csv examples/entities.csv "$dir"
answers "$dir/forge" 1000000 full.csv ""
(cd "$dir" && "$forge" <forge >/dev/null)
cut -d, -f1-10 "$dir/full.csv" >"$dir/baskets.csv"
rm "$dir/full.csv"
awk -F, 'BEGIN { print "order,item" } { for (i = 1; i <= NF; i++) print NR "," $i }' \
  "$dir/baskets.csv" >"$dir/sorted.csv"
head -n 100001 "$dir/sorted.csv" >"$dir/sorted100k.csv"
{ echo "order,item"; tail -n +2 "$dir/sorted.csv" | shuf --random-source=<(yes); } \
  >"$dir/shuffled.csv"
rows=$(($(wc -l <"$dir/sorted.csv") - 1))
size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
echo "L data: baskets.csv $(wc -l <"$dir/baskets.csv") lines $(size "$dir/baskets.csv");" \
  "order lines $rows rows $(size "$dir/sorted.csv")"

order=(--item-column item --transaction-column order)
basket=() basket_rss=() sorted=() sorted_rss=() small_rss=() shuffled=() shuffled_rss=() csv=()
for _ in $(seq "$runs"); do
  read -r t m < <(run_once "$dir" /dev/null "$miner" baskets.csv)
  basket+=("$t") basket_rss+=("$m")
  read -r t m < <(run_once "$dir" /dev/null "$miner" "${order[@]}" --sorted sorted.csv)
  sorted+=("$t") sorted_rss+=("$m")
  read -r _ m < <(run_once "$dir" /dev/null "$miner" "${order[@]}" --sorted sorted100k.csv)
  small_rss+=("$m")
  read -r t m < <(run_once "$dir" /dev/null "$miner" "${order[@]}" shuffled.csv)
  shuffled+=("$t") shuffled_rss+=("$m")
  read -r t _ < <(run_once "$dir" /dev/null "$reader" sorted.csv)
  csv+=("$t")
done
med() { printf '%s\n' "$@" | median; }
b=$(med "${basket[@]}") s=$(med "${sorted[@]}") h=$(med "${shuffled[@]}")
sr=$(med "${sorted_rss[@]}") r100k=$(med "${small_rss[@]}") hr=$(med "${shuffled_rss[@]}")
echo "basket file: $b s, $(med "${basket_rss[@]}") kB; CSV reading alone: $(med "${csv[@]}") s"
echo "L1 time --sorted / basket file: $(ratio "$s" "$b") ($s s / $b s; target <= 1.3)"
echo "L1 peak RSS --sorted, $rows rows / 100,000 rows: $(ratio "$sr" "$r100k") ($sr kB / $r100k kB;" \
  "target <= 1.3)"
echo "L2 time shuffled / basket file: $(ratio "$h" "$b") ($h s / $b s; target <= 5)"
echo "L2 peak RSS shuffled: $hr kB"
