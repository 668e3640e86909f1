#!/usr/bin/env bash
# lodeminer-mpi across hosts made as network namespaces on this machine (tests/hosts/hosts_lib.sh):
# mpirun on the first host, its daemons started on the others through the launch agent, the
# ranks talking TCP only. Checks lodeminer's bytes on 2, 3 and 4 hosts of 1 and 2 ranks each, the
# missing-file error, and the faults a cluster meets: a stopped rank and a cut link end the job
# within the deadline plus 10 s with lodeminer-mpi's one line; a killed rank and a killed daemon
# end it through Open MPI; none prints a rule or leaves a process on any host. Every run has a
# deadline (timeout, KILL after TERM). Everything made here is removed at the end, also when a
# check fails. Skips (status 77) where network namespaces cannot be made.
#
# Usage: mpi_hosts_test.sh LODEMINER LODEMINER_MPI MPIRUN
set -euo pipefail
miner=$(realpath "$1")
mpi_miner=$(realpath "$2")
mpirun=$(command -v "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/hosts_lib.sh"

if ! reason=$(hosts_can_make); then
  echo "mpi-hosts: skipped: $reason; the multi-host test needs root and network namespaces" >&2
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  hosts_remove
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# A job that ended before it read its answers must not end the test with it.
trap '' PIPE
hosts_make 4

export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# TCP only, on the hosts' one interface, for the ranks (btl) and for mpirun's daemons (oob).
mpi_options=(-q --mca plm_rsh_agent "$hosts_dir/agent" --mca btl tcp,self
  --mca btl_tcp_if_include eth0 --mca oob_tcp_if_include eth0 --bind-to none -x OMP_NUM_THREADS=1)
# Every run ends within this, whatever happens to it.
run_limit=120
failures=0

fail() {
  echo "mpi-hosts: FAILED: $*" >&2
  failures=$((failures + 1))
}

# run_mpi HOSTS PER_HOST ARGS...: lodeminer-mpi on the first HOSTS hosts, PER_HOST ranks each, in
# $work, with standard input from $work/in; leaves mpi.out, mpi.err and the status in $status.
run_mpi() {
  local hosts=$1 per_host=$2
  shift 2
  head -n "$hosts" "$hosts_dir/hostfile" >"$work/hosts"
  status=0
  (cd "$work" && hosts_run h1 timeout -k 5 "$run_limit" "$mpirun" "${mpi_options[@]}" \
    --hostfile "$work/hosts" --map-by "ppr:$per_host:node" -n $((hosts * per_host)) \
    "$mpi_miner" "$@" <"$work/in" >"$work/mpi.out" 2>"$work/mpi.err") || status=$?
}

# Transactions of a class and a few items each, the same for the same count.
make_data() {
  awk -v n="$1" 'BEGIN {
    srand(2026)
    for (i = 0; i < n; i++) {
      line = "c" int(rand() * 4)
      for (k = int(rand() * 6); k > 0; k--) line = line ",i" int(rand() * 40)
      print line
    }
  }' >"$work/$2"
}

printf 'c0:0,c1:1,c2:2,c3:3,absent:4\n' >"$work/classes.csv"
: >"$work/empty.csv"
printf 'c1,i1,i2\n' >"$work/one.csv"
make_data 3000 some.csv
make_data 1000000 big.csv
: >"$work/in"

# expect_bytes LABEL HOSTS PER_HOST ARGS...: lodeminer-mpi's output, messages and status are
# lodeminer's (the program's name taken out of the messages).
expect_bytes() {
  local label=$1 hosts=$2 per_host=$3
  shift 3
  local expected_status=0
  (cd "$work" && "$miner" "$@" <"$work/in" >"$work/one.out" 2>"$work/one.err") ||
    expected_status=$?
  run_mpi "$hosts" "$per_host" "$@"
  local what="$label on $hosts hosts x $per_host"
  cmp -s "$work/one.out" "$work/mpi.out" || fail "$what: standard output differs from lodeminer's"
  if ! diff <(sed 's/^lodeminer: //' "$work/one.err") <(sed 's/^lodeminer-mpi: //' "$work/mpi.err") \
    >/dev/null; then
    fail "$what: standard error differs from lodeminer's: $(head -c 600 "$work/mpi.err")"
  fi
  [[ $status -eq $expected_status ]] || fail "$what: exit status $status, lodeminer's $expected_status"
}

layouts=("2 1" "2 2" "3 1" "3 2" "4 1" "4 2")
for layout in "${layouts[@]}"; do
  for file in empty.csv one.csv some.csv big.csv; do
    expect_bytes "$file" $layout "$file"
  done
  for format in tsv jsonl svg; do
    expect_bytes "$format of some.csv" $layout --format "$format" some.csv
  done
  expect_bytes "a missing file" $layout nothere.csv
done
for format in tsv jsonl svg; do
  expect_bytes "$format of big.csv" 4 2 --format "$format" big.csv
done
run_mpi 3 1 nothere.csv
[[ $(cat "$work/mpi.err") == "lodeminer-mpi: cannot read 'nothere.csv': No such file or directory" ]] ||
  fail "the missing file's message: $(cat "$work/mpi.err")"

# Whether no process of a job runs on any host.
hosts_empty() {
  local i
  for ((i = 1; i <= hosts_count; i++)); do
    [[ -z $(ip netns pids "$(hosts_ns "h$i")") ]] || return 1
  done
}

# fault LABEL MESSAGE ACTION [SETTLE]: a job on 3 hosts of 1 rank, whose rank 0 waits in the
# dialogue (on standard error, with --format tsv) until ACTION has struck host h3 and SETTLE
# seconds have passed (for Open MPI to notice a lost process), then gets its answers.
# The job must end within the deadline plus 10 s, print no rule, leave no process on any host,
# and, when MESSAGE is given, end with it as its one line of its own.
# The deadline is shorter than TCP takes to give up on the cut-off host (tests/hosts/hosts_lib.sh),
# so that lodeminer-mpi, not Open MPI's transport, is the first to notice.
timeout=1
fault() {
  local label=$1 message=$2 action=$3 settle=${4:-0}
  rm -f "$work/answers"
  mkfifo "$work/answers"
  head -n 3 "$hosts_dir/hostfile" >"$work/hosts"
  : >"$work/mpi.err"
  (cd "$work" && hosts_run h1 timeout -k 5 "$run_limit" "$mpirun" "${mpi_options[@]}" \
    --hostfile "$work/hosts" --map-by ppr:1:node -n 3 "$mpi_miner" --timeout "$timeout" \
    --format tsv <"$work/answers" >"$work/mpi.out" 2>"$work/mpi.err") &
  local job=$!
  exec 3>"$work/answers"
  # The prompt: every rank has started MPI and waits for rank 0.
  local i
  for ((i = 0; i < 600; i++)); do
    [[ -s $work/mpi.err ]] && break
    sleep 0.1
  done
  eval "$action" || fail "$label: the fault could not be made"
  sleep "$settle"
  printf 'some.csv\n\n' >&3 2>/dev/null || true
  exec 3>&-
  local start=$SECONDS
  status=0
  wait "$job" || status=$?
  local took=$((SECONDS - start))
  for ((i = 0; i < 50 && took + i / 10 <= timeout + 10; i++)); do
    hosts_empty && break
    sleep 0.1
  done
  [[ $status -ne 0 ]] || fail "$label: exit status 0"
  ((took <= timeout + 10)) || fail "$label: the job ended after $took s"
  hosts_empty || fail "$label: processes left: $(for n in 1 2 3; do ip netns pids "$(hosts_ns "h$n")"; done | xargs -r ps -o comm= -p | tr '\n' ' ')"
  [[ ! -s $work/mpi.out ]] || fail "$label: standard output: $(head -c 300 "$work/mpi.out")"
  if grep -q '=>' "$work/mpi.err"; then fail "$label: a rule was printed"; fi
  if [[ -n $message ]]; then
    [[ $(grep -c 'lodeminer-mpi' "$work/mpi.err") -eq 1 ]] &&
      [[ $(grep -o "lodeminer-mpi: .*" "$work/mpi.err") == "$message" ]] ||
      fail "$label: lodeminer-mpi's messages: $(tail -c 1000 "$work/mpi.err")"
  fi
  hosts_link h3 up
  for pid in $(ip netns pids "$(hosts_ns h3)"); do kill -KILL "$pid" 2>/dev/null || true; done
}

silent="lodeminer-mpi: rank 2 (host $(hosts_ns h3)) did not answer within $timeout s"
fault "a stopped rank" "$silent" 'kill -STOP $(hosts_pids h3 lodeminer-mpi)'
[[ $status -eq 1 ]] || fail "a stopped rank: exit status $status"
fault "a cut link" "$silent" 'hosts_link h3 down'
fault "a killed rank" "" 'kill -KILL $(hosts_pids h3 lodeminer-mpi)' 2
fault "a killed daemon" "" 'kill -KILL $(hosts_pids h3 orted)' 2

if ((failures > 0)); then
  echo "mpi-hosts: $failures checks failed" >&2
  exit 1
fi
echo "mpi-hosts: passed" >&2
