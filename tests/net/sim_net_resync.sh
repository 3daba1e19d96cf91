#!/usr/bin/env bash
# Two processes fly quick mission 1 on 127.0.0.1; after 200 frames the joiner's sends are cut
# for 6 s, as by a pulled cable. Its unconfirmed packets pass 128, it asks for a
# resynchronisation (message 11, held by the cut until it ends), both machines exchange their
# players' states (the position wait) and, in game type 2, the host sends its whole state.
# Afterwards both print the same "net" lines again (ticks counted from the resynchronisation;
# in game type 1 less the random state, as that game brings only the players' places in step),
# and in game type 2 the parts items, movecodes, damage and random of both worlds agree.
# Every wait here is bounded; ctest bounds the whole.
#   sim_net_resync.sh SIM DATA GAME_TYPE
set -u
sim=$1
data=$2
game_type=$3
frames=700
. "$(dirname "${BASH_SOURCE[0]}")/sim_net_lib.sh"
net_begin
common=(--data "$data" --mission 1 --ticks "$frames" --tick-ms 10 --net-timeout 3000
        --net-delay 20:10)

net_start_host 200 --host 0 --players 2 --game-type "$game_type" "${common[@]}"
"$sim" --join "127.0.0.1:$port" --net-cut 200:6 "${common[@]}" >"$work/join.txt" 2>&1
join_rc=$?
wait "$host"
host_rc=$?
pids=()

net_show host join
check '[ $host_rc -eq 0 ] && [ $join_rc -eq 0 ]' "both end well (host $host_rc, join $join_rc)"
check 'grep -q "^cut: sends cut for 6 s" "$work/join.txt"' "the joiner's sends were cut"
for who in host join; do
  check 'grep -q "^resync 1: done$" "$work/$who.txt"' "the $who resynchronised"
done
# The lines before the cut agree, and so do those after the first resynchronisation.
for part in 0 2; do
  net_segment "$work/host.txt" $part >"$work/host.$part"
  net_segment "$work/join.txt" $part >"$work/join.$part"
  net_same_lines "$work/host.$part" "$work/join.$part" "both printed lines in part $part" \
    "host and joiner printed different lines in part $part"
done
if [ "$game_type" = 2 ]; then
  d_host=$(grep -m1 '^resync digest after' "$work/host.txt")
  d_join=$(grep -m1 '^resync digest after' "$work/join.txt")
  check '[ -n "$d_host" ] && [ "$d_host" = "$d_join" ]' "the parts agree ($d_host / $d_join)"
fi
net_end
