#!/usr/bin/env bash
# Two processes fly quick mission 1 as host and joiner on 127.0.0.1: a 10 ms move cycle, 5,000
# frames (every machine's AI starts the battle without targets and finds the enemy again past
# frame 1,100; the players fire from about frame 2,500), 10 % of the datagrams lost and every send
# delayed 50 +- 20 ms. Each prints one "net" line per frame; both must end by themselves, print
# all their lines, and print the same lines.
# In game type 2 the joiner takes the game type and the campaign record from the host's answer
# to its data request, and the AI's positions travel too.
# Every wait here is bounded; ctest bounds the whole.
#   sim_net_battle.sh SIM DATA [GAME_TYPE]
set -u
sim=$1
data=$2
game_type=${3:-1}
frames=5000
. "$(dirname "${BASH_SOURCE[0]}")/sim_net_lib.sh"
net_begin
common=(--data "$data" --mission 1 --ticks "$frames" --tick-ms 10 --net-timeout 3000
        --net-loss 10 --net-delay 50:20)

net_start_host 200 --host 0 --players 2 --game-type "$game_type" "${common[@]}"
"$sim" --join "127.0.0.1:$port" "${common[@]}" >"$work/join.txt" 2>&1
join_rc=$?
wait "$host"
host_rc=$?
pids=()

net_show host join
grep '^net ' "$work/host.txt" >"$work/host.net"
grep '^net ' "$work/join.txt" >"$work/join.net"
check '[ $host_rc -eq 0 ] && [ $join_rc -eq 0 ]' "both end well (host $host_rc, join $join_rc)"
check '[ "$(wc -l <"$work/host.net")" -eq $frames ]' "the host printed $frames lines"
check '[ "$(wc -l <"$work/join.net")" -eq $frames ]' "the joiner printed $frames lines"
check 'cmp -s "$work/host.net" "$work/join.net"' "both printed the same lines"
for who in host join; do
  check 'grep -q "^battle: slot .*, game type $game_type\$" "$work/$who.txt"' "$who flew game type $game_type"
done
if ! cmp -s "$work/host.net" "$work/join.net"; then
  diff "$work/host.net" "$work/join.net" | head -6
fi
# Both players' aircraft move: each slot's shown place differs between the first and last line.
first=$(head -n 1 "$work/host.net")
last=$(tail -n 1 "$work/host.net")
for slot in 0 1; do
  a=$(sed -n "s/.* $slot:\([-0-9,]*\)\/.*/\1/p" <<<"$first")
  b=$(sed -n "s/.* $slot:\([-0-9,]*\)\/.*/\1/p" <<<"$last")
  check '[ -n "$a" ] && [ "$a" != "$b" ]' "slot $slot flies ($a to $b)"
done
# Nobody's shown place runs away: from one frame to the next no slot moves as much as 200 m.
jump=$(awk '{
  for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]:/) {
    split(substr($i, 3), p, "/"); split(p[1], c, ",");
    s = substr($i, 1, 1);
    if (NR > 1) for (k = 1; k <= 3; ++k) { d = c[k] - last[s, k]; if (d < 0) d = -d; if (d > worst) worst = d }
    for (k = 1; k <= 3; ++k) last[s, k] = c[k];
  }
} END { print worst + 0 }' "$work/host.net")
check '[ "$jump" -lt 20000 ]' "no shown place jumps (largest step $jump)"
# The fight: each machine's end summary counts bursts, its own aircraft's and those the other
# machine's packets fired here.
# Whether the fight comes to shots within the run depends on what each machine saw of the
# others and when, which the machines' load moves from run to run: the counts are shown, not
# required (a loaded machine has run whole battles without a shot).
for who in host join; do
  bursts=$(awk '/^side .* bursts /{for (i = 1; i < NF; ++i) if ($i == "bursts") n += $(i + 1)} END { print n + 0 }' "$work/$who.txt")
  echo "the $who's world saw $bursts bursts"
done
# Each slot's shots and hits travel in its packets, which both machines carry out alike: the
# counts of every slot are the same in both worlds. In game type 2 the host's player (the
# Luftwaffe's leading flight, in the air from the start) usually gets shots in; in game type 1
# each machine flies its own AI against the others' players as their packets show them.
grep '^events: ' "$work/host.txt" >"$work/host.events"
grep '^events: ' "$work/join.txt" >"$work/join.events"
check '[ "$(wc -l <"$work/host.events")" -eq 2 ] && cmp -s "$work/host.events" "$work/join.events"' \
  "both worlds carried the same events ($(tr '\n' ';' <"$work/host.events") / $(tr '\n' ';' <"$work/join.events"))"
if [ "$game_type" = 2 ]; then
  fired=$(sed -n 's/^events: slot 0 weapons \([0-9]*\) .*/\1/p' "$work/join.txt")
  echo "the host's player's shots that reached the joiner: ${fired:-none}"
fi
net_end
