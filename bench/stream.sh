#!/usr/bin/env bash
# S1-S4: the streaming run of lodeminer, on the default number of threads (OMP_NUM_THREADS when
# set, otherwise every core).
#   S1  time of lodeminer / plain reader, 1,000,000 transactions: the lodeforge data of the
#       example lists (~19 items a line), and ~30 items a line drawn from 300 entities
#       (target <= 0.3, aim 0.15)
#   S2  peak RSS of lodeminer on 10,000,000 / on 100,000 transactions (target <= 1.3), and on
#       10,000,000 alone (target < 200 MB, aim 100 MB)
#   S3  time of lodeminer on 10,000,000 / on 1,000,000 transactions (target <= 10.5)
#   S4  time of lodeminer on one thread / on the default number, 1,000,000 transactions
#       (target >= half the default number)
# Each round runs every program once, one after the other, so that all share the machine's load
# alike; the figures are ratios of medians over the rounds. The 10,000,000-transaction file
# (about 2 GB) is made in the work directory and deleted as soon as it is measured.
#
# Usage: bench/stream.sh [runs [MINER READER FORGE DIR]]
#   runs defaults to 5. Without MINER, the release build is made and the data is generated in a
#   temporary directory; otherwise DIR holds t100k.csv and t1m.csv made from the example lists,
#   with their classes.csv and entities.csv, as bench/run.sh leaves them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
if [[ $# -ge 5 ]]; then
  miner=$2
  reader=$3
  forge=$4
  dir=$5
  work=$(mktemp -d)
else
  build_release
  miner=$root/build/release/miner/lodeminer
  reader=$root/build/release/bench/plain_reader
  forge=$root/build/release/generator/lodeforge
  work=$(mktemp -d)
  dir=$work/generated
  mkdir -p "$dir"
  cp examples/classes.csv examples/entities.csv "$dir"
  answers "$work/forge100k" 100000 t100k.csv ""
  answers "$work/forge1m" 1000000 t1m.csv ""
  (cd "$dir" && "$forge" <"$work/forge100k" >/dev/null && "$forge" <"$work/forge1m" >/dev/null)
fi
trap 'rm -rf "$work" "$dir/t10m.csv"' EXIT

threads=${OMP_NUM_THREADS:-$(nproc)}

# ~30 items a line: twelve classes of 25 entities each, 300 entities in all.
wide=$work/wide
mkdir -p "$wide"
awk 'BEGIN { for (c = 0; c < 12; c++) printf "%sclass%d:%d", (c ? "," : ""), c, c; print "" }' \
  >"$wide/classes.csv"
awk 'BEGIN { for (e = 0; e < 300; e++) printf "%sentity%d:%d", (e ? "," : ""), e, e % 12; print "" }' \
  >"$wide/entities.csv"
answers "$work/forgewide" 1000000 wide.csv ""
(cd "$wide" && "$forge" <"$work/forgewide" >/dev/null)
wide_items=$(awk -F, '{ n += NF } END { printf "%.0f", n / NR }' "$wide/wide.csv")

answers "$work/forge10m" 10000000 t10m.csv ""
(cd "$dir" && "$forge" <"$work/forge10m" >/dev/null)

answers "$work/mine100k" t100k.csv ""
answers "$work/mine1m" t1m.csv ""
answers "$work/mine10m" t10m.csv ""
answers "$work/minewide" wide.csv ""

# One round: "name seconds kilobytes" per program.
round() {
  echo "reader1m $(run_once "$dir" /dev/null "$reader" t1m.csv)"
  echo "miner1m $(run_once "$dir" "$work/mine1m" "$miner")"
  echo "miner1m1 $(run_once "$dir" "$work/mine1m" env OMP_NUM_THREADS=1 "$miner")"
  echo "readerwide $(run_once "$wide" /dev/null "$reader" wide.csv)"
  echo "minerwide $(run_once "$wide" "$work/minewide" "$miner")"
  echo "miner100k $(run_once "$dir" "$work/mine100k" "$miner")"
  echo "miner10m $(run_once "$dir" "$work/mine10m" "$miner")"
}
samples=$work/samples
for _ in $(seq "$runs"); do round; done >"$samples"
rm -f "$dir/t10m.csv"

# med NAME FIELD: the median of field 2 (seconds) or 3 (kilobytes) of NAME's samples.
med() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$samples" | median; }

echo "S1 time lodeminer/plain reader, 1,000,000 transactions (~19 items): $(ratio "$(med miner1m 2)" "$(med reader1m 2)")" \
  "($(med miner1m 2) s / $(med reader1m 2) s; target <= 0.3, aim 0.15)"
echo "S1 time lodeminer/plain reader, 1,000,000 transactions (~$wide_items items of 300): $(ratio "$(med minerwide 2)" "$(med readerwide 2)")" \
  "($(med minerwide 2) s / $(med readerwide 2) s; target <= 0.3, aim 0.15)"
echo "S2 peak RSS 10,000,000/100,000 transactions: $(ratio "$(med miner10m 3)" "$(med miner100k 3)")" \
  "($(med miner10m 3) KB / $(med miner100k 3) KB; target <= 1.3, and under 200 MB, aim 100 MB)"
echo "S3 time 10,000,000/1,000,000 transactions: $(ratio "$(med miner10m 2)" "$(med miner1m 2)")" \
  "($(med miner10m 2) s / $(med miner1m 2) s; target <= 10.5)"
echo "S4 time 1 thread/$threads threads, 1,000,000 transactions: $(ratio "$(med miner1m1 2)" "$(med miner1m 2)")" \
  "($(med miner1m1 2) s / $(med miner1m 2) s; target >= $(awk -v t="$threads" 'BEGIN { printf "%g", t / 2 }'))"
