#!/usr/bin/env bash
# V1-V3: the HTML report at about 1,000, 10,000 and 100,000 records: its size, the time that
# lodeminer takes to write it against the tsv of the same run, and in headless Chromium its first
# contentful paint, the end of its load (the script has drawn the table), and the time from a
# click on a head, or a name typed into the filter, to the table drawn again
# (bench/report_paint.py; medians over the runs).
#
# The data: 200,000 transactions of one of 20 classes and 10 items drawn from a vocabulary of
# 50, 500 or 5,000 items, mined with --support 0.0001, so that each class's rule holds nearly
# every item: 20 records per item of the vocabulary.
#
# Usage: bench/report.sh [runs [MINER]]   (runs default 5; without MINER the release build is made)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time chromium chromium-driver python3-selenium
programs 2 miner=miner/lodeminer -- "$@"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# baskets VOCABULARY FILE: the transactions above, the same for every run.
baskets() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import random, sys
vocabulary, path = int(sys.argv[1]), sys.argv[2]
engine = random.Random(7)
with open(path, "w") as out:
    for _ in range(200000):
        items = [f"item {engine.randrange(vocabulary)}" for _ in range(10)]
        out.write(",".join([f"class {engine.randrange(20)}"] + items + ["base"]) + "\n")
PY
}

printf 'base:0' >"$dir/classes.csv"
for c in $(seq 0 19); do printf ',class %d:%d' "$c" $((c + 1)) >>"$dir/classes.csv"; done
echo >>"$dir/classes.csv"

echo "figure records bytes write-html-s write-tsv-s paint-ms loaded-ms sort-ms reverse-ms filter-ms"
figure=1
for vocabulary in 50 500 5000; do
  data=$dir/v$vocabulary.csv
  baskets "$vocabulary" "$data"
  options=(--quiet --support 0.0001 --classes "$dir/classes.csv")
  "$miner" "${options[@]}" --format html "$data" >"$dir/report.html"
  records=$(grep -o '<dt>records</dt><dd>[0-9]*' "$dir/report.html" | grep -o '[0-9]*$')
  bytes=$(stat -c %s "$dir/report.html")
  html=$(measure "$dir" /dev/null "$miner" "${options[@]}" --format html "$data" | cut -d' ' -f1)
  tsv=$(measure "$dir" /dev/null "$miner" "${options[@]}" --format tsv "$data" | cut -d' ' -f1)
  paint=$(/usr/bin/python3 bench/report_paint.py "$dir/report.html" "$runs")
  echo "V$figure $records $bytes $html $tsv $(tr -dc '0-9 ' <<<"${paint//=/ }" | awk '{ print $1, $2, $3, $4, $5 }')"
  figure=$((figure + 1))
done
