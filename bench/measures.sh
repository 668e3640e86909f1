#!/usr/bin/env bash
# A1: the time of lodeminer writing its rules with their measures (--format tsv, and jsonl) against
# the rule lines alone (the default text), on the command line, 1,000,000 transactions, on the
# default number of threads and on two (OMP_NUM_THREADS=2). Each round runs every format once, one
# after the other, so they share the machine's load; the figures are ratios of medians over the
# rounds.
#
# Usage: bench/measures.sh [runs [MINER DIR DATASET]]
#   runs defaults to 5. Without MINER, the release build is made and 1,000,000 transactions are
#   generated with lodeforge in a temporary directory; otherwise DATASET in DIR is used, with the
#   classes.csv there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
if [[ $# -ge 4 ]]; then
  miner=$(realpath "$2")
  dir=$3
  data=$4
else
  build_release
  miner=$root/build/release/miner/lodeminer
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  make_example_dataset "$dir" 1000000 t1m.csv
  data=t1m.csv
fi

# A run that fails would time its message: each format runs once first, its failure ending the
# script.
for format in text tsv jsonl; do
  (cd "$dir" && "$miner" --quiet --format "$format" "$data" >/dev/null)
done

# seconds DIR CMD...: the wall time of one run.
seconds() { run_once "$1" /dev/null "${@:2}" | cut -d' ' -f1; }

for threads in default 2; do
  if [[ $threads == default ]]; then
    launch=(env -u OMP_NUM_THREADS)
  else
    launch=(env OMP_NUM_THREADS="$threads")
  fi
  text=() tsv=() jsonl=()
  for _ in $(seq "$runs"); do
    text+=("$(seconds "$dir" "${launch[@]}" "$miner" --quiet "$data")")
    tsv+=("$(seconds "$dir" "${launch[@]}" "$miner" --quiet --format tsv "$data")")
    jsonl+=("$(seconds "$dir" "${launch[@]}" "$miner" --quiet --format jsonl "$data")")
  done
  m() { printf '%s\n' "$@" | median; }
  text_s=$(m "${text[@]}") tsv_s=$(m "${tsv[@]}") jsonl_s=$(m "${jsonl[@]}")
  echo "A1 threads $threads: tsv/text $(ratio "$tsv_s" "$text_s") (${tsv_s} s / ${text_s} s;" \
    "target <= 1.3), jsonl/text $(ratio "$jsonl_s" "$text_s") (${jsonl_s} s / ${text_s} s)"
done
