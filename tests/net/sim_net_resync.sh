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
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--data "$data" --mission 1 --ticks "$frames" --tick-ms 10 --net-timeout 3000
        --net-delay 20:10)

"$sim" --host 0 --players 2 --game-type "$game_type" "${common[@]}" >"$work/host.txt" 2>&1 &
host=$!
port=""
for _ in $(seq 200); do
  port=$(sed -n 's/^hosting "Zarvenhold" on 127.0.0.1 port \([0-9][0-9]*\)$/\1/p' "$work/host.txt")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the host printed no port"; cat "$work/host.txt"; kill "$host"; exit 1
fi
"$sim" --join "127.0.0.1:$port" --net-cut 200:6 "${common[@]}" >"$work/join.txt" 2>&1
join_rc=$?
wait "$host"
host_rc=$?

grep -v '^net ' "$work/host.txt" | sed 's/^/host: /'
grep -v '^net ' "$work/join.txt" | sed 's/^/join: /'
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
check '[ $host_rc -eq 0 ] && [ $join_rc -eq 0 ]' "both end well (host $host_rc, join $join_rc)"
check 'grep -q "^cut: sends cut for 6 s" "$work/join.txt"' "the joiner's sends were cut"
for who in host join; do
  check 'grep -q "^resync 1: done$" "$work/$who.txt"' "the $who resynchronised"
done
# The lines before the cut agree, and so do those after the first resynchronisation.
# Game type 1 brings only the players' places in step: the worlds' random states stay apart.
segment() {
  awk -v which="$2" -v gt="$game_type" '
    /^resync 1: requested/ { part = 1; next }
    /^resync 1: done$/ { part = 2; next }
    /^resync [0-9]+: / { if (part == 2) exit }
    /^net / && part == which { if (part == 2 && gt != 2) sub(/ random [0-9a-f]+/, ""); print }' "$1"
}
for part in 0 2; do
  segment "$work/host.txt" $part >"$work/host.$part"
  segment "$work/join.txt" $part >"$work/join.$part"
  a=$(wc -l <"$work/host.$part")
  b=$(wc -l <"$work/join.$part")
  k=$((a < b ? a : b))
  check '[ "$k" -ge 100 ]' "both printed lines in part $part ($a, $b)"
  if ! cmp -s <(head -n "$k" "$work/host.$part") <(head -n "$k" "$work/join.$part"); then
    echo "FAILED: host and joiner printed different lines in part $part"
    diff <(head -n "$k" "$work/host.$part") <(head -n "$k" "$work/join.$part") | head -6
    fail=1
  fi
done
if [ "$game_type" = 2 ]; then
  d_host=$(grep -m1 '^resync digest after' "$work/host.txt")
  d_join=$(grep -m1 '^resync digest after' "$work/join.txt")
  check '[ -n "$d_host" ] && [ "$d_host" = "$d_join" ]' "the parts agree ($d_host / $d_join)"
fi
[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
