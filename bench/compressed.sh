#!/usr/bin/env bash
# S5: the time of lodeminer on a dataset compressed with zstd and with gzip against the same
# dataset as a plain file, on the default number of threads and on two (OMP_NUM_THREADS=2). With
# them the time of the serial part alone on each (slice_reader: the dataset source, decompression
# included, and the slice cutter, no mining), which bounds a run from below, and of zstd -dc and
# gzip -dc. Each round runs every variant once, one after the other, so they share the machine's
# load; the figures are ratios of medians over the rounds. The first dataset as .xz and .bz2 is
# timed too. Files of many units are timed beside the single-unit ones: gzip members of 4 MB of
# data each joined (as split --filter or bgzip make them), zstd frames as pzstd writes them, and
# xz -T0's blocks; each is decoded on every thread the run has. The peak RSS of each compressed
# run on the last dataset is printed too. Before the rounds, gzip_inflate times zlib's and ISA-L's
# inflate of each .gz in memory.
#
# Usage: bench/compressed.sh [runs [MINER DIR DATASET...]]
#   runs defaults to 5. Without MINER, the release build is made and 1,000,000 and 10,000,000
#   transactions are generated with lodeforge in a temporary directory; otherwise each DATASET in
#   DIR is used, with the classes.csv there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
source bench/lib.sh

scripts/setup.sh time gzip zstd xz-utils bzip2 coreutils
if [[ $# -ge 4 ]]; then
  miner=$2
  dir=$3
  datasets=("${@:4}")
  slicer=$(dirname "$miner")/../bench/slice_reader
else
  build_release
  miner=$root/build/release/miner/lodeminer
  slicer=$root/build/release/bench/slice_reader
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  make_example_dataset "$dir" 1000000 t1m.csv
  make_example_dataset "$dir" 10000000 t10m.csv
  datasets=(t1m.csv t10m.csv)
fi
inflate=$(dirname "$slicer")/gzip_inflate

size() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }
# seconds DIR INPUT CMD...: the wall time of one run.
seconds() { run_once "$@" | cut -d' ' -f1; }
# megabytes DIR INPUT CMD...: the peak RSS of one run.
megabytes() { run_once "$@" | awk '{ printf "%.0f", $2 / 1024 }'; }
m() { printf '%s\n' "$@" | median; }

# make OUT CMD...: writes CMD's output to OUT, unless OUT is newer than the dataset (a DIR given
# again, as to time two builds on the same files).
make() {
  local out=$1
  shift
  [[ $out -nt $dir/$data ]] || "$@" >"$out"
}

for data in "${datasets[@]}"; do
  make "$dir/$data.zst" zstd -q -c "$dir/$data"
  make "$dir/$data.gz" gzip -c "$dir/$data"
  make "$dir/$data.mgz" split -b 4M --filter='gzip -6 -c' "$dir/$data"
  make "$dir/$data.pzst" pzstd -q -p "$(nproc)" -c "$dir/$data"
  others=false
  if [[ $data == "${datasets[0]}" ]]; then
    others=true
    make "$dir/$data.xz" xz -T0 -c "$dir/$data"
    make "$dir/$data.bz2" bzip2 -c "$dir/$data"
  fi
  for codec in plain zst gz mgz pzst xz bz2; do
    answers "$dir/mine-$codec" "$data$([[ $codec == plain ]] || echo ".$codec")" ""
  done
  echo "S5 data: $data $(size "$dir/$data"), .zst $(size "$dir/$data.zst"), .gz $(size "$dir/$data.gz")"
  echo "S5 inflate $data.gz in memory, median of $runs: $("$inflate" "$dir/$data.gz" "$runs" | paste -sd ';')"

  for threads in default 2; do
    if [[ $threads == default ]]; then
      launch=(env -u OMP_NUM_THREADS)
    else
      launch=(env OMP_NUM_THREADS="$threads")
    fi
    plain=() zst=() gz=() mgz=() pzst=() xz=() bz2=() serial=() serial_zst=() serial_gz=()
    unzst=() ungz=()
    for _ in $(seq "$runs"); do
      plain+=("$(seconds "$dir" "$dir/mine-plain" "${launch[@]}" "$miner")")
      zst+=("$(seconds "$dir" "$dir/mine-zst" "${launch[@]}" "$miner")")
      gz+=("$(seconds "$dir" "$dir/mine-gz" "${launch[@]}" "$miner")")
      mgz+=("$(seconds "$dir" "$dir/mine-mgz" "${launch[@]}" "$miner")")
      pzst+=("$(seconds "$dir" "$dir/mine-pzst" "${launch[@]}" "$miner")")
      if $others; then
        xz+=("$(seconds "$dir" "$dir/mine-xz" "${launch[@]}" "$miner")")
        bz2+=("$(seconds "$dir" "$dir/mine-bz2" "${launch[@]}" "$miner")")
      fi
      serial+=("$(seconds "$dir" /dev/null "$slicer" "$data")")
      serial_zst+=("$(seconds "$dir" /dev/null "$slicer" "$data.zst")")
      serial_gz+=("$(seconds "$dir" /dev/null "$slicer" "$data.gz")")
      unzst+=("$(seconds "$dir" /dev/null zstd -dc "$data.zst")")
      ungz+=("$(seconds "$dir" /dev/null gzip -dc "$data.gz")")
    done
    plain_s=$(m "${plain[@]}") zst_s=$(m "${zst[@]}") gz_s=$(m "${gz[@]}")
    echo "S5 $data threads $threads: .zst/plain $(ratio "$zst_s" "$plain_s")" \
      "(${zst_s} s / ${plain_s} s; target <= 1.2), .gz/plain $(ratio "$gz_s" "$plain_s")" \
      "(${gz_s} s / ${plain_s} s; target <= 1.3); serial part plain $(m "${serial[@]}") s," \
      ".zst $(m "${serial_zst[@]}") s, .gz $(m "${serial_gz[@]}") s;" \
      "zstd -dc $(m "${unzst[@]}") s, gzip -dc $(m "${ungz[@]}") s"
    mgz_s=$(m "${mgz[@]}") pzst_s=$(m "${pzst[@]}")
    echo "S5 $data threads $threads: gzip members/plain $(ratio "$mgz_s" "$plain_s") (${mgz_s} s)," \
      "pzstd frames/plain $(ratio "$pzst_s" "$plain_s") (${pzst_s} s)"
    if $others; then
      xz_s=$(m "${xz[@]}") bz2_s=$(m "${bz2[@]}")
      echo "S5 $data threads $threads: .xz (xz -T0)/plain $(ratio "$xz_s" "$plain_s") (${xz_s} s)," \
        ".bz2/plain $(ratio "$bz2_s" "$plain_s") (${bz2_s} s)"
    fi
    if [[ $data == "${datasets[-1]}" ]]; then
      peaks=""
      for codec in plain zst gz mgz pzst; do
        peaks+=" $codec $(megabytes "$dir" "$dir/mine-$codec" "${launch[@]}" "$miner") MB"
      done
      echo "S5 $data threads $threads: peak RSS$peaks"
    fi
  done
done
