#!/usr/bin/env bash
# H1-H3: the programs under memory limits, and what that costs them without one.
#   H1  time of lodeminer on 1,000,000 generated transactions, default threads and two, this
#       build / BEFORE (another build's lodeminer, when given): the slice pipeline's own team
#       against the one it replaced
#   H2  lodeminer --quiet on 200,000 generated transactions under address-space limits of 150 MB
#       to 1 GB (prlimit --as), `tries` runs each: how many print the rules, how many say
#       "out of memory", how many end otherwise (an abort); for BEFORE too when given
#   H3  lodeminer --slice all on 100,000 lines of 20 items no other line holds: exit status, the
#       line it prints and its time (it used to grow to tens of gigabytes and be killed)
# Each round of H1 runs every variant once, one after the other (taking turns at being first), so
# that all share the machine's load alike; the figures are medians over the rounds.
#
# Usage: bench/limits.sh [runs [tries [MINER [BEFORE]]]]
#   runs defaults to 5, tries to 20. Without MINER the release build is made and used.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
tries=${2:-20}
source bench/lib.sh

scripts/setup.sh time util-linux
programs 3 miner=miner/lodeminer -- "$@"
before=${4:+$(realpath "$4")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_example_dataset "$work" 1000000 t1m.csv
answers "$work/forge" 200000 t200k.csv ""
(cd "$work" && "$root/build/release/generator/lodeforge" <forge >/dev/null)
echo "" >"$work/none"

echo "H1: seconds on 1,000,000 transactions (median of $runs)"
for threads in "" 2; do
  declare -A samples=()
  for round in $(seq "$runs"); do
    # The builds take turns at running first, so that neither always meets the machine first.
    variants="miner ${before:+before}"
    ((round % 2 == 0)) && variants="${before:+before} miner"
    for variant in $variants; do
      exe=$miner
      [[ $variant == before ]] && exe=$before
      t=$(env ${threads:+OMP_NUM_THREADS=$threads} bash -c \
        "source bench/lib.sh; run_once '$work' '$work/none' '$exe' --quiet t1m.csv" | cut -d' ' -f1)
      samples[$variant]+="$t "
    done
  done
  now=$(tr ' ' '\n' <<<"${samples[miner]}" | grep . | median)
  line="  threads ${threads:-default}: $now s"
  if [[ -n $before ]]; then
    then_=$(tr ' ' '\n' <<<"${samples[before]}" | grep . | median)
    line+=", before $then_ s, ratio $(ratio "$now" "$then_")"
  fi
  echo "$line"
  unset samples
done

echo "H2: runs of $tries under each limit: rules / out of memory / other"
for variant in miner ${before:+before}; do
  exe=$miner
  [[ $variant == before ]] && exe=$before
  for mb in 150 200 300 400 500 700 1024; do
    ok=0 oom=0 other=0
    for _ in $(seq "$tries"); do
      status=0
      # The shell's own notice of an abort goes where the command's standard error goes.
      { (cd "$work" && prlimit --as=$((mb * 1048576)) -- "$exe" --quiet t200k.csv >/dev/null 2>err); } \
        2>/dev/null || status=$?
      if [[ $status == 0 ]]; then
        ok=$((ok + 1))
      elif [[ $status == 1 && $(cat "$work/err") == "lodeminer: out of memory" ]]; then
        oom=$((oom + 1))
      else
        other=$((other + 1))
      fi
    done
    echo "  $variant, $mb MB: $ok / $oom / $other"
  done
done

echo "H3: --slice all on 100,000 lines of 20 items each, no item on two lines"
awk 'BEGIN { for (i = 0; i < 100000; i++) { printf "c%d", i % 3; for (k = 0; k < 19; k++) printf ",i%d_%d", i, k; print "" } }' \
  >"$work/wide.csv"
echo "c0:0,c1:1,c2:2" >"$work/wide-classes.csv"
start=$(date +%s%N)
status=0
(cd "$work" && "$miner" --quiet --classes wide-classes.csv --slice all wide.csv >/dev/null 2>err) ||
  status=$?
end=$(date +%s%N)
echo "  exit $status after $(awk -v n=$((end - start)) 'BEGIN { printf "%.2f", n / 1e9 }') s: $(cat "$work/err")"
