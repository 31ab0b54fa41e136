#!/usr/bin/env bash
# Load benchmark of the headless server: COUNT simulated PCs (default 2000) on loopback, each
# pinging every 3 s and reporting its traffic every 10 s, for DURATION seconds (default 60).
# Prints the server's CPU time per datagram, its share of one core, its peak memory and the
# memory per client, and how many PCs the server ever showed as unreachable.
#
#   bench/load-2000.sh [BUILD_DIR]     BUILD_DIR defaults to build/release (a Release build)
#
# Runs itself inside scripts/netns-run: nothing it sends leaves the machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${LANORA_IN_NETNS:-}" != "1" ]; then
  exec "$root/scripts/netns-run" "$0" "$@"
fi

build="${1:-$root/build/release}"
count="${COUNT:-2000}"
duration="${DURATION:-60}"
server="$build/src/app/lanora-server"
ctl="$build/src/app/lanora-ctl"
sim="$build/tools/clientsim/lanora-clientsim"
for bin in "$server" "$ctl" "$sim"; do
  [ -x "$bin" ] || { echo "missing $bin: build lanora-server, lanora-ctl and lanora-clientsim" >&2; exit 2; }
done

# One socket per PC: the simulator needs more descriptors than the usual soft limit.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

home="$(mktemp -d)"
server_pid=""
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# The namespace is private, so the usual ports are free.
"$server" --headless --home "$home" --set ServerUdp=710 --set ClientUdp=711 \
  --set ServerTcp=712 --set MultiCastIP=230.4.4.46 --set DRDWay=false 2>"$home/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q running "$home/server.err" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$home/server.err" >&2; exit 1; }
  sleep 0.1
done
sleep 2

status_field() { # the number after "name": in the server's status answer
  "$ctl" --home "$home" status | tr -d ' \n' | grep -o "\"$1\":[0-9]*" | cut -d: -f2
}
proc_kib() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$server_pid/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }

idle_kib="$(proc_kib VmRSS)"
ticks_before="$(cpu_ticks)"
start_ns="$(date +%s%N)"

"$sim" --count "$count" --server 127.0.0.1:710 --client-port 711 --group 230.4.4.46 \
  --ping-interval 3000 --online-interval 10000 --reply-spread 1000 \
  --duration "$duration" --stats >"$home/sim.out" 2>&1 &
sim_pid=$!

# Sampled every second: a PC stays unreachable until its next ping, at most 3 s later.
max_unreachable=0
samples=0
while kill -0 "$sim_pid" 2>/dev/null; do
  sleep 1
  u="$(status_field unreachable || echo 0)"
  samples=$((samples + 1))
  [ "${u:-0}" -gt "$max_unreachable" ] && max_unreachable="$u"
done
wait "$sim_pid" || { cat "$home/sim.out" >&2; exit 1; }
sim_pid=""

ticks_after="$(cpu_ticks)"
end_ns="$(date +%s%N)"
peak_kib="$(proc_kib VmHWM)"
clients="$(status_field clients)"
unreachable="$(status_field unreachable)"
udp_received="$(status_field udpReceived)"
kill -TERM "$server_pid"
wait "$server_pid" && server_rc=0 || server_rc=$?
server_pid=""

last="$(tail -n 1 "$home/sim.out")"
sent="$(echo "$last" | sed -E 's/.*sent ([0-9]+).*/\1/')"
heard="$(echo "$last" | sed -E 's/.*received ([0-9]+).*/\1/')"
python3 - "$count" "$duration" "$(getconf CLK_TCK)" "$ticks_before" "$ticks_after" \
  "$start_ns" "$end_ns" "$idle_kib" "$peak_kib" "$sent" "$heard" "$udp_received" \
  "$clients" "$unreachable" "$max_unreachable" "$samples" "$server_rc" <<'PY'
import sys
(count, duration, hz, t0, t1, s0, s1, idle, peak, sent, heard, udp_recv,
 clients, unreachable, max_unreach, samples, rc) = map(int, sys.argv[1:])
cpu = (t1 - t0) / hz
wall = (s1 - s0) / 1e9
# The PCs compress once the server does, so the server's byte count is no datagram count:
# the simulator's count of what its PCs sent is (loopback loses nothing at this rate).
datagrams = sent
print(f"PCs {count}, {wall:.1f} s: PCs sent {sent} datagrams and heard {heard}; "
      f"the server counted {udp_recv} bytes received")
print(f"server CPU {cpu:.2f} s = {100 * cpu / wall:.2f}% of one core, "
      f"{1e6 * cpu / max(datagrams, 1):.1f} us per received datagram")
print(f"memory: {idle} KiB with no client, peak {peak} KiB, "
      f"{(peak - idle) / count:.2f} KiB per client")
print(f"clients listed {clients}, unreachable at the end {unreachable}, "
      f"most unreachable in {samples} samples {max_unreach}; server exit status {rc}")
PY
