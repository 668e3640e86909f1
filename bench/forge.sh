#!/usr/bin/env bash
# B5: the time of lodeforge writing 1,000,000 transactions against cp of the file it wrote, for
# the example lists and for a list of 400 entities in 10 classes, on all processors and on two
# (taskset -c 0,1: the drawing, the engine's thread and one formatting thread share two cores).
# Each round runs lodeforge on all processors, cp, and lodeforge on two, one after the other, so
# they share the machine's load; the figures are medians over the rounds. Then:
#   - peak RSS of lodeforge for 100,000 and for 10,000,000 transactions (to /dev/null, so the
#     10,000,000 do not fill the disk; memory does not depend on the output);
#   - instructions per line, counted by valgrind's lackey tool (all threads together) on 100,000
#     transactions of the example lists, when valgrind is installed; $LODEFORGE_BEFORE, when set,
#     is counted too (a build of an older lodeforge, driven through its dialogue).
#
# Usage: bench/forge.sh [runs [FORGE]]   (runs defaults to 5; without FORGE the release build is
# made and its lodeforge used)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time
programs 2 forge=generator/lodeforge -- "$@"
if [[ ! -x $forge ]]; then
  echo "bench: no lodeforge at '$forge'" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/examples" "$work/wide"
cp examples/classes.csv examples/entities.csv "$work/examples"
awk 'BEGIN { for (c = 0; c < 10; c++) printf "%sclass%d:%d", (c ? "," : ""), c, c; print "" }' \
  >"$work/wide/classes.csv"
awk 'BEGIN { for (e = 0; e < 400; e++) printf "%sentity%d:%d", (e ? "," : ""), e, e % 10; print "" }' \
  >"$work/wide/entities.csv"

# seconds CMD...: the wall time of CMD in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

for lists in examples wide; do
  dir=$work/$lists
  all=() two=() copy=()
  for _ in $(seq "$runs"); do
    all+=("$(cd "$dir" && seconds "$forge" --seed 1 1000000 out.csv)")
    copy+=("$(cd "$dir" && seconds cp out.csv copy.csv)")
    two+=("$(cd "$dir" && seconds taskset -c 0,1 "$forge" --seed 1 1000000 out.csv)")
  done
  all_s=$(printf '%s\n' "${all[@]}" | median)
  two_s=$(printf '%s\n' "${two[@]}" | median)
  cp_s=$(printf '%s\n' "${copy[@]}" | median)
  mb=$(awk -v b="$(stat -c %s "$dir/out.csv")" 'BEGIN { printf "%.0f MB", b / 1e6 }')
  echo "B5 $lists, 1,000,000 transactions ($mb): lodeforge/cp $(ratio "$all_s" "$cp_s")" \
    "(${all_s} s / ${cp_s} s), on 2 cores $(ratio "$two_s" "$cp_s") (${two_s} s); target <= 3"
  rm -f "$dir/out.csv" "$dir/copy.csv"
done

rss() { (cd "$work/examples" && /usr/bin/time -f '%M' "$forge" --seed 1 "$1" /dev/null 2>&1 >/dev/null | tail -n 1); }
small_kb=$(rss 100000)
large_kb=$(rss 10000000)
echo "peak RSS, 10,000,000 / 100,000 transactions: $(ratio "$large_kb" "$small_kb")" \
  "(${large_kb} KB / ${small_kb} KB)"

if command -v valgrind >/dev/null; then
  # instructions FORGE: lackey's count of guest instructions for 100,000 transactions.
  instructions() {
    (cd "$work/examples" && printf '100000\n/dev/null\n' |
      valgrind --tool=lackey --basic-counts=yes "$@" 2>&1 >/dev/null |
      awk '/guest instrs:/ { gsub(",", "", $NF); print $NF }')
  }
  now=$(instructions "$forge" --seed 1)
  echo "instructions per line: $(awk -v n="$now" 'BEGIN { printf "%.0f", n / 100000 }')" \
    "(lackey, 100,000 transactions, all threads)"
  if [[ -n ${LODEFORGE_BEFORE:-} ]]; then
    before=$(instructions "$LODEFORGE_BEFORE")
    echo "instructions per line before: $(awk -v n="$before" 'BEGIN { printf "%.0f", n / 100000 }')"
  fi
fi
