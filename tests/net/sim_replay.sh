#!/usr/bin/env bash
# zarvenhold-sim --record FILE flies mission 1 and leaves a replay file whose every block reads
# (the playback runs to the end and exits 0); a playback of a damaged file says so and fails the
# run instead of ending the program. (A recording is not compared with an unrecorded run: writing
# an aircraft's state into a block re-initialises its flight model, as a resynchronisation does.)
#   sim_replay.sh SIM DATA
set -u
sim=$1
data=$2
ticks=600
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sim" --data "$data" --mission 1 --ticks "$ticks" --report-every 1 --record "$work/replay.dat" \
  >"$work/record.txt" 2>&1 || { echo "the recording run failed"; exit 1; }
[ "$(head -c 4 "$work/replay.dat")" = SBEG ] || { echo "no session header"; exit 1; }
"$sim" --data "$data" --mission 1 --ticks "$ticks" --report-every 1 --play "$work/replay.dat" \
  >"$work/play.txt" 2>&1 || { echo "the playback failed"; cat "$work/play.txt" | tail -5; exit 1; }
lines=$(grep -cE '^tick [0-9]+ items' "$work/play.txt")
[ "$lines" -eq "$ticks" ] || { echo "the playback printed $lines of $ticks digest lines"; exit 1; }

head -c 5000 "$work/replay.dat" >"$work/cut_short.dat"
if "$sim" --data "$data" --mission 1 --ticks 10 --play "$work/cut_short.dat" >"$work/bad.txt" 2>&1; then
  echo "a damaged playback file passed"; exit 1
fi
grep -q "not a replay this run can play" "$work/bad.txt" || { echo "no word of the damaged file"; exit 1; }
