#!/usr/bin/env bash
# S5: the time of lodeminer on a dataset compressed with zstd and with gzip against the same
# dataset as a plain file, on the default number of threads and on two (OMP_NUM_THREADS=2). With
# them the time of the serial part alone on each (slice_reader: the dataset source, decompression
# included, and the slice cutter, no mining), which bounds a run from below, and of zstd -dc and
# gzip -dc. Each round runs every variant once, one after the other, so they share the machine's
# load; the figures are ratios of medians over the rounds. The same dataset as .xz and .bz2 is
# timed too (recorded, no target): single-threaded decoding bounds both.
#
# Usage: bench/compressed.sh [runs [MINER DIR DATASET]]
#   runs defaults to 5. Without MINER, the release build is made and 1,000,000 transactions are
#   generated with lodeforge in a temporary directory; otherwise DATASET in DIR is used, with the
#   classes.csv there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time gzip zstd xz-utils bzip2
if [[ $# -ge 4 ]]; then
  miner=$2
  dir=$3
  data=$4
  slicer=$(dirname "$miner")/../bench/slice_reader
else
  build_release
  miner=$root/build/release/miner/lodeminer
  slicer=$root/build/release/bench/slice_reader
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  make_example_dataset "$dir" 1000000 t1m.csv
  data=t1m.csv
fi

zstd -q -f -o "$dir/$data.zst" "$dir/$data"
gzip -c "$dir/$data" >"$dir/$data.gz"
xz -T8 -c "$dir/$data" >"$dir/$data.xz"
bzip2 -c "$dir/$data" >"$dir/$data.bz2"
answers "$dir/mine-plain" "$data" ""
answers "$dir/mine-zst" "$data.zst" ""
answers "$dir/mine-gz" "$data.gz" ""
answers "$dir/mine-xz" "$data.xz" ""
answers "$dir/mine-bz2" "$data.bz2" ""
size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
echo "S5 data: $data $(size "$dir/$data"), .zst $(size "$dir/$data.zst"), .gz $(size "$dir/$data.gz"),"\
  ".xz $(size "$dir/$data.xz"), .bz2 $(size "$dir/$data.bz2")"

# seconds DIR INPUT CMD...: the wall time of one run.
seconds() { run_once "$@" | cut -d' ' -f1; }

for threads in default 2; do
  if [[ $threads == default ]]; then
    launch=(env -u OMP_NUM_THREADS)
  else
    launch=(env OMP_NUM_THREADS="$threads")
  fi
  plain=() zst=() gz=() xz=() bz2=() serial=() serial_zst=() serial_gz=() unzst=() ungz=()
  for _ in $(seq "$runs"); do
    plain+=("$(seconds "$dir" "$dir/mine-plain" "${launch[@]}" "$miner")")
    zst+=("$(seconds "$dir" "$dir/mine-zst" "${launch[@]}" "$miner")")
    gz+=("$(seconds "$dir" "$dir/mine-gz" "${launch[@]}" "$miner")")
    xz+=("$(seconds "$dir" "$dir/mine-xz" "${launch[@]}" "$miner")")
    bz2+=("$(seconds "$dir" "$dir/mine-bz2" "${launch[@]}" "$miner")")
    serial+=("$(seconds "$dir" /dev/null "$slicer" "$data")")
    serial_zst+=("$(seconds "$dir" /dev/null "$slicer" "$data.zst")")
    serial_gz+=("$(seconds "$dir" /dev/null "$slicer" "$data.gz")")
    unzst+=("$(seconds "$dir" /dev/null zstd -dc "$data.zst")")
    ungz+=("$(seconds "$dir" /dev/null gzip -dc "$data.gz")")
  done
  m() { printf '%s\n' "$@" | median; }
  plain_s=$(m "${plain[@]}") zst_s=$(m "${zst[@]}") gz_s=$(m "${gz[@]}")
  echo "S5 threads $threads: .zst/plain $(ratio "$zst_s" "$plain_s") (${zst_s} s / ${plain_s} s;" \
    "target <= 1.5), .gz/plain $(ratio "$gz_s" "$plain_s") (${gz_s} s / ${plain_s} s);" \
    "serial part plain $(m "${serial[@]}") s, .zst $(m "${serial_zst[@]}") s," \
    ".gz $(m "${serial_gz[@]}") s; zstd -dc $(m "${unzst[@]}") s, gzip -dc $(m "${ungz[@]}") s"
  xz_s=$(m "${xz[@]}") bz2_s=$(m "${bz2[@]}")
  echo "S5 threads $threads: .xz/plain $(ratio "$xz_s" "$plain_s") (${xz_s} s), .bz2/plain" \
    "$(ratio "$bz2_s" "$plain_s") (${bz2_s} s)"
done
