#!/usr/bin/env bash
# Prints the figures of lodeminer-mpi across hosts, each a median over several runs taken in this
# one run of the script. The hosts are network namespaces of this machine (tests/hosts/
# hosts_lib.sh); the ranks talk TCP only, one rank on each of 2 hosts.
#   M4  wall time of an empty file and of 5,000,000 lines, and of an MPI program that starts and
#       ends (bench/mpi_bare), with about 0, 20 and 100 ms between the hosts (VDE: vde_switch and
#       a wirefilter that delays every frame half of that each way); with LODEMINER_MPI_BEFORE
#       naming another build of lodeminer-mpi, its times too, taking turns with this build's
#   M5  the processor time of rank 1, in % of a core, while it waits: for rank 0's dialogue (the
#       answers held back), and for rank 0 to mine 1,000,000 lines as one slice (--slice all)
# Needs root (network namespaces) and vde2. The data is made with lodeforge from the example
# lists.
#
# Usage: bench/mpi_hosts.sh [runs] [transactions]   (defaults 5 and 5000000; LODEMINER_MPI_BEFORE
# as above)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source bench/lib.sh
source tests/hosts/hosts_lib.sh
runs=${1:-5}
transactions=${2:-5000000}

scripts/setup.sh time vde2
build_release
mpi_miner=$root/build/release/miner/mpi/lodeminer-mpi
bare=$root/build/release/bench/mpi_bare
forge=$root/build/release/generator/lodeforge
reason=$(hosts_can_make) || { echo "bench: $reason" >&2; exit 1; }

work=$(mktemp -d)
trap 'hosts_remove; rm -rf "$work"' EXIT
cp examples/classes.csv examples/entities.csv "$work"
printf '%s\n%s\n\n' "$transactions" data.csv | (cd "$work" && "$forge" >/dev/null)
: >"$work/empty.csv"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# mpi CMD...: CMD as the program of a job of one rank on each of h1 and h2, in $work.
mpi() {
  (cd "$work" && hosts_run h1 mpirun -q --hostfile "$hosts_dir/hostfile" --mca plm_rsh_agent \
    "$hosts_dir/agent" --mca btl tcp,self --mca btl_tcp_if_include eth0 \
    --mca oob_tcp_if_include eth0 --bind-to none --map-by ppr:1:node -n 2 "$@")
}

# wall CMD...: the median wall time of CMD over the runs, in seconds.
wall() {
  local start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done | median | awk '{ printf "%.2f", $1 / 1000 }'
}

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data: $transactions transactions, $(stat -c %s "$work/data.csv") bytes; runs per figure: $runs (medians)"
before=${LODEMINER_MPI_BEFORE:-}
echo "M4 between hosts: bare MPI start and end | empty file | $transactions lines (wall s)" \
  "${before:+| the other build: empty file | $transactions lines}"
for delay in 0 10 50; do
  hosts_make_wired 2 "$delay"
  line="M4 $((2 * delay)) ms: $(wall mpi "$bare") | $(wall mpi "$mpi_miner" -q empty.csv) |"
  line+=" $(wall mpi "$mpi_miner" -q data.csv)"
  if [[ -n $before ]]; then
    line+=" | $(wall mpi "$before" -q empty.csv) | $(wall mpi "$before" -q data.csv)"
  fi
  echo "$line"
  hosts_remove
done

# cpu_percent PID SECONDS: the processor time of PID over the next SECONDS, in % of a core.
cpu_percent() {
  local before after ticks
  ticks=$(getconf CLK_TCK)
  before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  sleep "$2"
  after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  awk -v t=$((after - before)) -v hz="$ticks" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

# rank_one: the process id of rank 1 once it runs.
rank_one() {
  local pid
  for _ in $(seq 200); do
    pid=$(hosts_pids h2 lodeminer-mpi)
    [[ -n $pid ]] && { echo "$pid"; return; }
    sleep 0.05
  done
}

hosts_make 2
mkfifo "$work/answers"
mpi "$mpi_miner" -q <"$work/answers" >/dev/null &
exec 3>"$work/answers"
sleep 2
dialogue=$(cpu_percent "$(rank_one)" 5)
printf 'empty.csv\n\n' >&3
exec 3>&-
wait
head -n 1000000 "$work/data.csv" >"$work/part.csv"
mpi "$mpi_miner" -q --slice all part.csv >/dev/null &
# Past MPI's start and rank 1's count of its half, while rank 0 mines.
sleep 4
gather=$(cpu_percent "$(rank_one)" 3)
wait
echo "M5 rank 1 waiting: for the dialogue ${dialogue} % of a core, for rank 0's mining ${gather} %"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
