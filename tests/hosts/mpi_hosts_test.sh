#!/usr/bin/env bash
# lodeminer-mpi across hosts made as network namespaces on this machine (tests/hosts/hosts_lib.sh):
# mpirun on the first host, its daemons started on the others through the launch agent, the
# ranks talking TCP only. Checks lodeminer's bytes on 2, 3 and 4 hosts of 1 and 2 ranks each, the
# missing-file error, and the faults a cluster meets, each with TCP's short retries and with
# Linux's default: a stopped rank, a cut link, and an Open MPI daemon stopped at the start end the
# job within the deadline plus 10 s with lodeminer-mpi's one line and no rule; a daemon stopped
# or a link cut after the rules ends it as soon, with the rules complete; a killed rank and a
# killed daemon end it through Open MPI. None leaves a process on the hosts that can still be
# reached or a rank anywhere. Every run has a deadline (timeout, KILL after TERM). Everything
# made here is removed at the end, also when a check fails. Skips (status 77) where network
# namespaces cannot be made.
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

# Standard error without mpirun's warning that it could not put a daemon's launch agent into a
# process group of its own, a race of its own with the agent's start that changes nothing.
without_launch_warning() { grep -v '^\[[^]]*\] plm:rsh: Warning: setpgid(' "$1" || true; }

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
  if ! diff <(sed 's/^lodeminer: //' "$work/one.err") \
    <(without_launch_warning "$work/mpi.err" | sed 's/^lodeminer-mpi: //') >/dev/null; then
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
[[ $(without_launch_warning "$work/mpi.err") == "lodeminer-mpi: cannot read 'nothere.csv': No such file or directory" ]] ||
  fail "the missing file's message: $(cat "$work/mpi.err")"

# Whether no process runs on host H; with a NAME, whether none of that name does.
host_empty() {
  if [[ -n ${2:-} ]]; then
    [[ -z $(hosts_pids "$1" "$2") ]]
  else
    [[ -z $(ip netns pids "$(hosts_ns "$1")") ]]
  fi
}

# The names of the processes left on host H.
left_on() { ip netns pids "$(hosts_ns "$1")" | xargs -r ps -o comm= -p | tr '\n' ' '; }

# Waits up to SECONDS for host H to have no process (of NAME, when given).
wait_empty() {
  local host=$1 seconds=$2 name=${3:-} i
  for ((i = 0; i < seconds * 10; i++)); do
    host_empty "$host" "$name" && return 0
    sleep 0.1
  done
  host_empty "$host" "$name"
}

# Rank 2 held before it starts: mpirun starts every rank through this fork agent, which, on the
# host named in $work/hold_host, tells that it holds the rank ($work/held) and starts it once
# $work/release exists; meanwhile the other ranks wait for it in MPI's start.
cat >"$work/hold" <<HOLD
#!/bin/sh
if [ "\$(hostname)" = "\$(cat "$work/hold_host")" ]; then
  : >"$work/held"
  while [ ! -e "$work/release" ]; do sleep 0.05; done
fi
exec "\$@"
HOLD
chmod +x "$work/hold"
hosts_ns h3 >"$work/hold_host"

# What lodeminer prints for the answers the faults' jobs get, and its dialogue on standard error.
timeout=1
fault_args=(--format tsv)
(cd "$work" && printf 'some.csv\n\n' | "$miner" "${fault_args[@]}" >"$work/rules.out" 2>/dev/null)

# fault LABEL WHEN EXPECT ACTION [SETTLE]: a job on 3 hosts of 1 rank with --timeout $timeout,
# its dialogue on standard error, whose host h3 ACTION strikes at WHEN, SETTLE seconds (for Open
# MPI to notice a lost process) before rank 0 gets the answer it waits for:
#   start    while rank 2 is held before it starts (the fork agent above) and the others wait for
#            it in MPI's start; it is released after the strike
#   prompt   while rank 0 waits for the file name
#   printed  after the rules are out, while rank 0 waits for Enter
# EXPECT is what the job ends with:
#   a line   exit status 1, nothing on standard output, this line as lodeminer-mpi's only one
#   "rules LINE"  exit status 1 after lodeminer's rules, complete, and LINE as lodeminer-mpi's
#            only one besides the warnings
#   ""       Open MPI ends the job: any status but 0, nothing on standard output
# The job must end within the deadline plus 10 s (MPI's own start and end have a deadline of 5 s
# at least) and leave no process on h1 and h2 and no rank on h3; with TCP's short retries, also
# no process on h3 once it gave up on the cut-off peers. Every run ends within $run_limit s.
fault() {
  local label=$1 when=$2 expect=$3 action=$4 settle=${5:-0}
  rm -f "$work/answers" "$work/held" "$work/release"
  mkfifo "$work/answers"
  head -n 3 "$hosts_dir/hostfile" >"$work/hosts"
  : >"$work/mpi.err"
  : >"$work/mpi.out"
  local hold=()
  [[ $when == start ]] && hold=(--mca orte_fork_agent "$work/hold")
  (cd "$work" && hosts_run h1 timeout -k 5 "$run_limit" "$mpirun" "${mpi_options[@]}" \
    "${hold[@]}" --hostfile "$work/hosts" --map-by ppr:1:node -n 3 "$mpi_miner" \
    --timeout "$timeout" "${fault_args[@]}" <"$work/answers" >"$work/mpi.out" 2>"$work/mpi.err") &
  local job=$!
  exec 3>"$work/answers"
  local i
  for ((i = 0; i < 600; i++)); do
    if [[ $when == start ]]; then
      [[ -e $work/held ]] && break
    else
      # The prompt: every rank has started MPI and waits for rank 0.
      [[ -s $work/mpi.err ]] && break
    fi
    sleep 0.1
  done
  if [[ $when != printed ]]; then
    eval "$action" || fail "$label: the fault could not be made"
    : >"$work/release"
    sleep "$settle"
  fi
  printf 'some.csv\n' >&3 2>/dev/null || true
  if [[ $when == printed ]]; then
    for ((i = 0; i < 600; i++)); do
      cmp -s "$work/rules.out" "$work/mpi.out" && break
      sleep 0.1
    done
    eval "$action" || fail "$label: the fault could not be made"
  fi
  printf '\n' >&3 2>/dev/null || true
  exec 3>&-
  local start=$SECONDS
  status=0
  wait "$job" || status=$?
  local took=$((SECONDS - start))
  local deadline=$((timeout > 5 ? timeout : 5))
  ((took <= deadline + 10)) || fail "$label: the job ended after $took s"
  echo "mpi-hosts: $label: ended after $took s with status $status" >&2
  local lines
  lines=$(grep -o 'lodeminer-mpi: .*' "$work/mpi.err" | grep -v '^lodeminer-mpi: warning: ' || true)
  case $expect in
    "")
      [[ $status -ne 0 ]] || fail "$label: exit status 0"
      [[ ! -s $work/mpi.out ]] || fail "$label: standard output: $(head -c 300 "$work/mpi.out")"
      ;;
    "rules "*)
      [[ $status -eq 1 ]] || fail "$label: exit status $status"
      cmp -s "$work/rules.out" "$work/mpi.out" || fail "$label: the rules differ from lodeminer's"
      [[ $lines == "${expect#rules }" ]] ||
        fail "$label: lodeminer-mpi's messages: $(tail -c 1000 "$work/mpi.err")"
      ;;
    *)
      [[ $status -eq 1 ]] || fail "$label: exit status $status"
      [[ ! -s $work/mpi.out ]] || fail "$label: standard output: $(head -c 300 "$work/mpi.out")"
      if grep -q '=>' "$work/mpi.err"; then fail "$label: a rule was printed"; fi
      [[ $lines == "$expect" && $(grep -c 'lodeminer-mpi' "$work/mpi.err") -eq 1 ]] ||
        fail "$label: lodeminer-mpi's messages: $(tail -c 1000 "$work/mpi.err")"
      ;;
  esac
  wait_empty h1 5 || fail "$label: processes left on h1: $(left_on h1)"
  wait_empty h2 5 || fail "$label: processes left on h2: $(left_on h2)"
  # A rank cut off from the others ends on its own deadline (the timeout and its grace) and
  # MPI_Abort's alarm.
  wait_empty h3 20 lodeminer-mpi || fail "$label: a rank left on h3"
  if [[ $retries != default ]]; then
    wait_empty h3 10 || fail "$label: processes left on h3: $(left_on h3)"
  fi
  hosts_link h3 up
  for pid in $(ip netns pids "$(hosts_ns h3)"); do kill -KILL "$pid" 2>/dev/null || true; done
}

silent="lodeminer-mpi: rank 2 (host $(hosts_ns h3)) did not answer within $timeout s"
unstarted="lodeminer-mpi: MPI did not start within 5 s: a rank or an Open MPI daemon did not answer"
unended="lodeminer-mpi: the rules are complete, but MPI did not end within 5 s: a rank or an Open MPI daemon did not answer"
stop_rank='kill -STOP $(hosts_pids h3 lodeminer-mpi)'
stop_daemon='kill -STOP $(hosts_pids h3 orted)'
cut='hosts_link h3 down'
# Each fault with TCP's short retries, as the hosts were made, and with Linux's default, with
# which neither mpirun nor its daemons notice a cut link within the run.
for retries in short default; do
  [[ $retries == default ]] && hosts_tcp_retries default
  fault "a stopped rank ($retries retries)" prompt "$silent" "$stop_rank"
  fault "a cut link ($retries retries)" prompt "$silent" "$cut"
  fault "a cut link after the rules ($retries retries)" printed "rules $silent" "$cut"
  fault "a daemon stopped at the start ($retries retries)" start "$unstarted" "$stop_daemon"
  fault "a daemon stopped at the prompt ($retries retries)" prompt "rules $unended" "$stop_daemon"
  fault "a daemon stopped after the rules ($retries retries)" printed "rules $unended" "$stop_daemon"
  fault "a killed rank ($retries retries)" prompt "" 'kill -KILL $(hosts_pids h3 lodeminer-mpi)' 2
  fault "a killed daemon ($retries retries)" prompt "" 'kill -KILL $(hosts_pids h3 orted)' 2
done

if ((failures > 0)); then
  echo "mpi-hosts: $failures checks failed" >&2
  exit 1
fi
echo "mpi-hosts: passed" >&2
