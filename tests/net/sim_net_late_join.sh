#!/usr/bin/env bash
# Three processes on 127.0.0.1: host and joiner fly quick mission 1 from its start; a third
# process joins once the host has printed 300 frames, enters the battle in progress, loads the
# battlefield from the host's blocks and is brought in step by a resynchronisation that every
# machine takes part in. Each machine prints a "resync N" line at each resynchronisation and one
# "net" line per frame, its tick counted from the last resynchronisation. Over the frames that
# all three print after the late entry, the lines agree; in game type 2 the whole line (the
# state transfer copies the world and the random state), in game type 1 all but the random
# state (that game brings only the players' places in step).
# Every wait here is bounded; ctest bounds the whole.
#   sim_net_late_join.sh SIM DATA GAME_TYPE
set -u
sim=$1
data=$2
game_type=$3
# The host and the joiner fly on long enough for the third to load and enter on a loaded machine
# (its load has taken over 600 of their frames there): they leave after their last line, and the
# host's battle ends with them when the third is not yet in.
frames=1500
late_frames=400
late_at=300
. "$(dirname "${BASH_SOURCE[0]}")/sim_net_lib.sh"
net_begin
common=(--data "$data" --mission 1 --tick-ms 10 --net-timeout 3000 --net-delay 20:10)

net_start_host 200 --host 0 --players 2 --game-type "$game_type" --ticks "$frames" "${common[@]}"
"$sim" --join "127.0.0.1:$port" --ticks "$frames" "${common[@]}" >"$work/join.txt" 2>&1 &
join=$!
pids+=("$join")
# The third comes when the battle has flown its first frames (bounded: 120 s).
for _ in $(seq 1200); do
  [ "$(grep -c '^net ' "$work/host.txt")" -ge "$late_at" ] && break
  kill -0 "$host" 2>/dev/null || break
  sleep 0.1
done
"$sim" --join "127.0.0.1:$port" --ticks "$late_frames" "${common[@]}" >"$work/late.txt" 2>&1
late_rc=$?
wait "$join"
join_rc=$?
wait "$host"
host_rc=$?
pids=()

net_show host join late
check '[ $host_rc -eq 0 ] && [ $join_rc -eq 0 ] && [ $late_rc -eq 0 ]' \
  "all end well (host $host_rc, join $join_rc, late $late_rc)"
check 'grep -q "^battle: slot 2 of 3 players, game type $game_type, joined in progress\$" "$work/late.txt"' \
  "the third entered the battle in progress"
check '[ "$(grep -c "^net " "$work/late.txt")" -eq $late_frames ]' "the third printed $late_frames lines"

# The lines after a machine's first resynchronisation (the late entry).
for who in host join late; do net_segment "$work/$who.txt" 2 >"$work/$who.seg"; done
n=$(wc -l <"$work/late.seg")
check '[ "$n" -ge 100 ]' "the third printed lines after its entry ($n)"
for who in host join; do
  net_same_lines "$work/$who.seg" "$work/late.seg" "the $who printed lines beside the third" \
    "the $who and the third printed different lines"
done
# The first resynchronisation's world parts agree in game type 2 on all three, whenever the third
# came: the transfer copied them (the items too, those standing on the ground settled alike).
if [ "$game_type" = 2 ]; then
  for who in join late; do
    d_host=$(grep -m1 '^resync digest after' "$work/host.txt")
    d_who=$(grep -m1 '^resync digest after' "$work/$who.txt")
    check '[ -n "$d_host" ] && [ "$d_host" = "$d_who" ]' \
      "the transfer's parts agree on the host and the $who ($d_host / $d_who)"
  done
fi
net_end
