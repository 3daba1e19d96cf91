#!/usr/bin/env bash
# zarvenhold-sim --record FILE flies mission 1 and leaves a replay file whose every block reads
# (the playback runs to the end and exits 0); a playback of a damaged file says so and fails the
# run instead of ending the program. A recorded run prints the digest lines of an unrecorded one:
# recording only reads the world; its playback prints them again.
#   sim_replay.sh SIM DATA
set -u
sim=$1
data=$2
ticks=3000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sim" --data "$data" --mission 1 --ticks "$ticks" --report-every 1 --record "$work/replay.dat" \
  >"$work/record.txt" 2>&1 || { echo "the recording run failed"; exit 1; }
[ "$(head -c 4 "$work/replay.dat")" = SBEG ] || { echo "no session header"; exit 1; }
"$sim" --data "$data" --mission 1 --ticks "$ticks" --report-every 1 >"$work/plain.txt" 2>&1 ||
  { echo "the unrecorded run failed"; exit 1; }
digests() { grep -E '^tick [0-9]+ items|^digest ' "$1"; }
if ! diff <(digests "$work/plain.txt") <(digests "$work/record.txt") >"$work/diff.txt"; then
  echo "recording changed the run:"; head -4 "$work/diff.txt"; exit 1
fi
"$sim" --data "$data" --mission 1 --ticks "$ticks" --report-every 1 --play "$work/replay.dat" \
  >"$work/play.txt" 2>&1 || { echo "the playback failed"; cat "$work/play.txt" | tail -5; exit 1; }
lines=$(grep -cE '^tick [0-9]+ items' "$work/play.txt")
[ "$lines" -eq "$ticks" ] || { echo "the playback printed $lines of $ticks digest lines"; exit 1; }
# The playback prints the recorded run's digest lines, every part, at every tick, and its closing
# digest: the blocks applied at each boundary change nothing, and the player's aircraft comes out
# as it flew.
if ! diff <(digests "$work/record.txt") <(digests "$work/play.txt") >"$work/diff.txt"; then
  echo "the playback parted from the recording:"; head -4 "$work/diff.txt"; exit 1
fi
# Each block read at a boundary (five in 3,000 ticks) is applied between two frames and must leave
# every digest part as the frames before it made it.
grep -qE '^replay blocks applied at boundaries 5, digest parts they changed: none$' \
  "$work/play.txt" || { echo "a block changed the world:"; grep '^replay blocks' "$work/play.txt"; exit 1; }

# Mission 3: the player's aircraft fires; its rounds fly in the playback as in the recording.
"$sim" --data "$data" --mission 3 --ticks "$ticks" --report-every 1 --record "$work/m3.dat" \
  >"$work/m3_record.txt" 2>&1 || { echo "mission 3's recording run failed"; exit 1; }
"$sim" --data "$data" --mission 3 --ticks "$ticks" --report-every 1 --play "$work/m3.dat" \
  >"$work/m3_play.txt" 2>&1 || { echo "mission 3's playback failed"; exit 1; }
if ! diff <(digests "$work/m3_record.txt") <(digests "$work/m3_play.txt") >"$work/diff.txt"; then
  echo "mission 3's playback parted from the recording:"; head -4 "$work/diff.txt"; exit 1
fi

# Mission 2's player flies a type that is not recorded: the run says so and fails.
if "$sim" --data "$data" --mission 2 --ticks 10 --record "$work/m2.dat" >"$work/m2.txt" 2>&1; then
  echo "a recording that recorded nothing passed"; exit 1
fi
grep -q "nothing was recorded" "$work/m2.txt" || { echo "no word of the missing recording"; exit 1; }

head -c 5000 "$work/replay.dat" >"$work/cut_short.dat"
if "$sim" --data "$data" --mission 1 --ticks 10 --play "$work/cut_short.dat" >"$work/bad.txt" 2>&1; then
  echo "a damaged playback file passed"; exit 1
fi
grep -q "not a replay this run can play" "$work/bad.txt" || { echo "no word of the damaged file"; exit 1; }
