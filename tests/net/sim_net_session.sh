#!/usr/bin/env bash
# zarvenhold-sim --host 0 and --join 127.0.0.1:PORT: each prints the players it sees. A joiner
# that vanishes (--vanish-after) gives the host's "player destroyed" line within 2T; a joiner
# that leaves gives it at once, after both have printed the player table and a chat line. A
# joiner with another password is refused with "Incorrect password". Both programs end by
# themselves; every wait here is bounded.
#   sim_net_session.sh SIM vanish|leave|wrong
set -u
sim=$1
mode=$2
timeout_ms=2000
. "$(dirname "${BASH_SOURCE[0]}")/sim_net_lib.sh"
net_begin

host_ticks=500
[ "$mode" = wrong ] && host_ticks=75
ZV_SESSION_PASSWORD=host-secret net_start_host 100 --host 0 --net-timeout "$timeout_ms" \
  --ticks "$host_ticks"

# Taken and wiped: the running host's environment no longer holds it.
host_env=$(tr '\0' '\n' <"/proc/$host/environ" 2>/dev/null)
host_env_read=$?

join_args=(--join "127.0.0.1:$port" --net-timeout "$timeout_ms")
[ "$mode" = vanish ] && join_args+=(--vanish-after 10)
guest_password=host-secret
[ "$mode" = wrong ] && guest_password=secret-pw
ZV_SESSION_PASSWORD=$guest_password "$sim" "${join_args[@]}" >"$work/join.txt" 2>&1
join_rc=$?
gone=$(date +%s%N)
wait "$host"
host_rc=$?
ended=$(date +%s%N)
pids=()
took_ms=$(( (ended - gone) / 1000000 ))

echo "--- host"; cat "$work/host.txt"; echo "--- guest"; cat "$work/join.txt"
own=$(sed -n 's/^joined "Zarvenhold" as \(0x[0-9a-f]*\)$/\1/p' "$work/join.txt")
if [ "$mode" = wrong ]; then
  check '[ $join_rc -ne 0 ]' "the refused guest fails"
  check '[ "$(tail -n 1 "$work/join.txt")" = "zarvenhold-sim: Incorrect password" ]' \
    "the guest ends with Incorrect password"
  check '[ -z "$own" ]' "the guest did not join"
  check '! grep -q -e secret-pw -e host-secret "$work/host.txt" "$work/join.txt"' \
    "the password is never printed"
  net_end
fi
check '[ $join_rc -eq 0 ] && [ $host_rc -eq 0 ]' "both end well (guest $join_rc, host $host_rc)"
check '[ -n "$own" ]' "the guest joined"
check 'grep -q "^host sees 3 players:.*(aggregator).*" "$work/host.txt"' "the host sees the guest"
check 'grep -q "^guest sees 3 players:.*(own)" "$work/join.txt"' "the guest sees the host's players"
check 'grep -q "^host: player destroyed $own$" "$work/host.txt"' "the host's player destroyed line"
check '! grep -q -e secret-pw -e host-secret "$work/host.txt" "$work/join.txt"' \
  "the password is never printed"
check '[ $host_env_read -eq 0 ] && ! grep -q host-secret <<<"$host_env"' \
  "the host's environment no longer holds the password"
if [ "$mode" = vanish ]; then
  check '[ $took_ms -le $((2 * timeout_ms)) ]' "destroyed within 2T (took $took_ms ms)"
  check 'grep -q "^guest: vanishing$" "$work/join.txt"' "the guest vanished"
else
  check '[ $took_ms -le 1500 ]' "destroyed without waiting for the time-out (took $took_ms ms)"
  check 'grep -q "^host table: 0:Host(3) 1:Guest(3)$" "$work/host.txt"' "the host's player table"
  check 'grep -q "^guest table: 0:Host(3) 1:Guest(3)$" "$work/join.txt"' "the guest's player table"
  check 'grep -q "^chat: Guest: Guest reporting$" "$work/host.txt"' "the host hears the guest"
  check 'grep -q "^chat: Host: Welcome to the squadron$" "$work/join.txt"' "the guest hears the host"
fi
net_end
