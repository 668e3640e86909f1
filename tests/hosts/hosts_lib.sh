# Hosts made as Linux network namespaces on one machine, for running MPI jobs across them: each
# host has its own network stack with one veth on a bridge that lives in a namespace of its own
# (the switch), an address of one private /24 that exists nowhere else and no route beyond it, and
# its own hostname (each command runs under unshare --uts). mpirun reaches them through a launch
# agent (plm_rsh_agent) that runs its command on the named host with ip netns exec. A host's
# hostname is its namespace's name (the prefix and h1, h2, ...), so that no two hosts, even of two
# runs at once, share one: Open MPI keeps a session directory per hostname in /tmp, and daemons
# that share one crash now and then. Each host's
# TCP gives up on a peer that stopped answering after 3 retransmissions, about 3 s
# (net.ipv4.tcp_retries2, a setting of the namespace), as on a cluster tuned to notice a lost
# node; hosts_tcp_retries puts back Linux's default (15, about 15 minutes), which a new
# namespace has and most clusters keep. Sourced by the multi-host test and the latency bench;
# hosts_remove undoes everything hosts_make made.
#
#   hosts_make N [prefix]    makes hosts h1..hN (names kept in $hosts_dir)
#   hosts_make_wired N MS    the same, joined through VDE with MS ms of delay each way
#   hosts_run H CMD...       runs CMD on host H
#   hosts_pids H NAME        the process ids of NAME running on host H
#   hosts_link H up|down     the link of host H to the switch
#   hosts_tcp_retries N      sets net.ipv4.tcp_retries2 to N on every host ("default": as a new
#                            namespace has it, kept in $hosts_default_tcp_retries)
#   hosts_remove             removes namespaces, links, files; kills what still runs in them

hosts_prefix=
hosts_count=0
hosts_dir=
hosts_subnet=10.231.77
hosts_short_tcp_retries=3
hosts_default_tcp_retries=

# hosts_can_make: whether this process may make network namespaces (root, ip, unshare).
hosts_can_make() {
  [[ $(id -u) -eq 0 ]] || { echo "not root"; return 1; }
  command -v ip >/dev/null || { echo "ip (iproute2) is not installed"; return 1; }
  command -v unshare >/dev/null || { echo "unshare (util-linux) is not installed"; return 1; }
  local probe="lodeprobe$$"
  ip netns add "$probe" 2>/dev/null || { echo "network namespaces cannot be made here"; return 1; }
  ip netns delete "$probe"
}

hosts_ns() { echo "${hosts_prefix}$1"; }

# hosts_add I: makes the namespace of host hI, without its link, and prints its name.
hosts_add() {
  local ns
  ns=$(hosts_ns "h$1")
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv4.tcp_retries2="$hosts_short_tcp_retries"
  echo "$ns"
}

hosts_tcp_retries() {
  local retries=$1 i
  if [[ $retries == default ]]; then
    if [[ -z $hosts_default_tcp_retries ]]; then
      local probe
      probe=$(hosts_ns probe)
      ip netns add "$probe"
      hosts_default_tcp_retries=$(ip netns exec "$probe" sysctl -n net.ipv4.tcp_retries2)
      ip netns delete "$probe"
    fi
    retries=$hosts_default_tcp_retries
  fi
  for ((i = 1; i <= hosts_count; i++)); do
    ip netns exec "$(hosts_ns "h$i")" sysctl -qw net.ipv4.tcp_retries2="$retries"
  done
}

# hosts_address I: gives host hI's link its address, brings it up, and lists it in the hostfile.
hosts_address() {
  local ns
  ns=$(hosts_ns "h$1")
  ip -n "$ns" addr add "$hosts_subnet.$1/24" dev eth0
  ip -n "$ns" link set eth0 up
  echo "$ns slots=4" >>"$hosts_dir/hostfile"
}

hosts_make() {
  hosts_count=$1
  hosts_prefix=${2:-lode$$}
  hosts_dir=$(mktemp -d)
  local sw
  sw=$(hosts_ns sw)
  ip netns add "$sw"
  ip -n "$sw" link add br0 type bridge
  ip -n "$sw" link set br0 up
  local i ns
  for ((i = 1; i <= hosts_count; i++)); do
    ns=$(hosts_add "$i")
    # Made inside the host's namespace, the pair never touches the machine's own network.
    ip -n "$ns" link add eth0 type veth peer name "p$i" netns "$sw"
    ip -n "$sw" link set "p$i" master br0 up
    hosts_address "$i"
  done
  hosts_write_agent
}

# The agent: mpirun calls it as "agent [options] host command...", as it would call ssh.
hosts_write_agent() {
  cat >"$hosts_dir/agent" <<AGENT
#!/usr/bin/env bash
while [[ \$1 == -* ]]; do shift; done
host=\$1
shift
exec ip netns exec "\$host" unshare --uts sh -c "hostname \$host && \$*"
AGENT
  chmod +x "$hosts_dir/agent"
}

hosts_run() {
  local host=$1
  shift
  local ns
  ns=$(hosts_ns "$host")
  ip netns exec "$ns" unshare --uts bash -c 'hostname "$0" && exec "$@"' "$ns" "$@"
}

hosts_pids() {
  local pid
  for pid in $(ip netns pids "$(hosts_ns "$1")" 2>/dev/null); do
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == "$2" ]] && echo "$pid"
  done
  return 0
}

hosts_link() { ip -n "$(hosts_ns "$1")" link set eth0 "$2"; }

hosts_remove() {
  [[ -n $hosts_prefix ]] || return 0
  local i ns pid
  for ((i = 1; i <= hosts_count; i++)); do
    ns=$(hosts_ns "h$i")
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
    ip netns delete "$ns" 2>/dev/null || true
  done
  ip netns delete "$(hosts_ns sw)" 2>/dev/null || true
  local file
  for file in "$hosts_dir"/*.pid; do
    [[ -f $file ]] && kill "$(cat "$file")" 2>/dev/null || true
  done
  [[ -n $hosts_dir ]] && rm -rf "$hosts_dir"
  hosts_prefix=
}

# hosts_make_wired N MS [prefix]: hosts h1..hN as hosts_make makes them, but joined by VDE instead
# of a bridge: h1 on one switch, the others on a second, and a wirefilter between the switches
# that delays every frame by MS milliseconds each way, so that h1 and the others are 2 x MS apart
# (for the latency bench; needs vde2). hosts_remove ends the switches and the filter too.
hosts_make_wired() {
  hosts_count=$1
  local delay=$2
  hosts_prefix=${3:-lode$$}
  hosts_dir=$(mktemp -d)
  local side
  for side in a b; do
    vde_switch -s "$hosts_dir/sw$side" -d -p "$hosts_dir/sw$side.pid" >/dev/null
  done
  wirefilter -v "$hosts_dir/swa:$hosts_dir/swb" -d "$delay" --daemon \
    --pidfile "$hosts_dir/wire.pid" >/dev/null
  local i ns
  for ((i = 1; i <= hosts_count; i++)); do
    ns=$(hosts_add "$i")
    side=$([[ $i -eq 1 ]] && echo a || echo b)
    ip netns exec "$ns" vde_plug2tap -s "$hosts_dir/sw$side" -d -P "$hosts_dir/tap$i.pid" eth0
    hosts_address "$i"
  done
  hosts_write_agent
}
