#!/usr/bin/env bash
# Prints the figures of lodeminer-mpi, each a median over several runs taken in this one run of
# the script (the machine is shared, so runs differ):
#   M1  time of mpirun -n 3 lodeminer-mpi, a third of the cores per rank, against lodeminer on
#       all cores, on 10,000,000 generated transactions, mpirun's start included (target <= 1.25)
#   M2  time of lodeminer-mpi on 1, 2 and 4 ranks of a fixed number of threads each
#   M3  the bytes each rank sends to rank 0 (bench/mpi_share_bytes), for 3 and 4 ranks
# The data is made with lodeforge from examples/classes.csv and examples/entities.csv.
#
# Usage: bench/mpi.sh [runs] [transactions]   (defaults 5 and 10000000; the work directory is
# $BENCH_DIR or a fresh temporary directory, removed at the end unless BENCH_DIR is given;
# M2_THREADS sets the threads per rank of M2, default a quarter of the cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source bench/lib.sh
runs=${1:-5}
transactions=${2:-10000000}

scripts/setup.sh time
build_release

miner=$root/build/release/miner/lodeminer
mpi_miner=$root/build/release/miner/mpi/lodeminer-mpi
share_bytes=$root/build/release/bench/mpi_share_bytes
forge=${LODEFORGE:-$root/build/release/generator/lodeforge}
[[ -x $mpi_miner ]] || { echo "bench: lodeminer-mpi was not built (is MPI installed?)" >&2; exit 1; }

use_work_dir

cores=$(nproc)
third=$((cores / 3 > 0 ? cores / 3 : 1))
m2_threads=${M2_THREADS:-$((cores / 4 > 0 ? cores / 4 : 1))}
# As root (CI, containers) mpirun needs both of these. --bind-to none: each rank runs a team of
# threads, which Open MPI's default binding would put on one core.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
mpirun=(mpirun -q --oversubscribe --bind-to none)

# seconds CMD...: "wall cpu", the wall time of CMD and the processor time (user and system) of it
# and its children (mpirun waits for the ranks it starts on this machine), run in $work with the
# answers on standard input.
seconds() {
  local stats start end
  stats=$(mktemp)
  start=$(date +%s%N)
  (cd "$work" && /usr/bin/time -o "$stats" -f '%U %S' "$@" <"$work/answers" >/dev/null)
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '{ printf "%.3f %.3f\n", ns / 1e9, $1 + $2 }' "$stats"
  rm -f "$stats"
}

# wall / cpu: the median of the first or second field of "wall cpu" lines.
wall() { cut -d' ' -f1 | median; }
cpu() { cut -d' ' -f2 | median; }

cp examples/classes.csv examples/entities.csv "$work"
if [[ ! -f $work/data.csv ]]; then
  printf '%s\n%s\n\n' "$transactions" data.csv | (cd "$work" && "$forge" >/dev/null)
fi
printf 'data.csv\n\n' >"$work/answers"
bytes=$(stat -c %s "$work/data.csv")
lines=$(wc -l <"$work/data.csv")

echo "machine: $cores cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "data: $lines transactions, $bytes bytes; runs per figure: $runs (medians)"

# The output must be lodeminer's before any time counts.
(cd "$work" && "$miner" <answers >expected.txt)
(cd "$work" && OMP_NUM_THREADS=$third "${mpirun[@]}" -x OMP_NUM_THREADS -n 3 "$mpi_miner" <answers >got.txt)
cmp -s "$work/expected.txt" "$work/got.txt" || { echo "bench: lodeminer-mpi printed other rules" >&2; exit 1; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# M1: the two programs take turns, so that both see the same load on the machine.
single=() three=()
for _ in $(seq "$runs"); do
  single+=("$(seconds "$miner")")
  three+=("$(seconds env OMP_NUM_THREADS=$third "${mpirun[@]}" -x OMP_NUM_THREADS -n 3 "$mpi_miner")")
done
single_s=$(printf '%s\n' "${single[@]}" | wall)
three_s=$(printf '%s\n' "${three[@]}" | wall)
echo "M1 time mpirun -n 3 x $third threads / lodeminer on $cores threads: $(ratio "$three_s" "$single_s")" \
  "(${three_s} s / ${single_s} s; target <= 1.25); processor time" \
  "$(printf '%s\n' "${three[@]}" | cpu) s / $(printf '%s\n' "${single[@]}" | cpu) s"

# M2: 1, 2 and 4 ranks of m2_threads threads each.
echo "M2 ranks x $m2_threads threads: median wall time, speed-up over 1 rank, median processor time," \
  "MB/s per processor-second"
base=
for n in 1 2 4; do
  samples=$(for _ in $(seq "$runs"); do
    seconds env OMP_NUM_THREADS="$m2_threads" "${mpirun[@]}" -x OMP_NUM_THREADS -n "$n" "$mpi_miner"
  done)
  t=$(wall <<<"$samples")
  c=$(cpu <<<"$samples")
  base=${base:-$t}
  echo "M2 $n ranks: ${t} s, $(ratio "$base" "$t") x, ${c} s, $(awk -v b="$bytes" -v c="$c" 'BEGIN { printf "%.0f", b / 1e6 / c }')"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# M3: the bytes of the gather, per rank.
for n in 3 4; do
  echo "M3 bytes sent to rank 0 by each of $n ranks:"
  "$share_bytes" "$work/data.csv" "$work/classes.csv" "$n" | sed 's/^/M3   /'
done
