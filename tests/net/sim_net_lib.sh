# Shared by the runs of zarvenhold-sim as host and joiners on 127.0.0.1 (sim_net_*.sh), sourced
# once the script has set `sim`: the scratch folder and the processes left at the end, the host
# started and its port awaited, the checks and their closing line, and the comparison of the
# machines' "net" lines. Every wait here is bounded.

# The scratch folder $work and the list $pids of the processes to end at exit (a script empties
# it once it has waited for them); $fail counts no failure yet.
net_begin() {
  work=$(mktemp -d)
  pids=()
  fail=0
  trap net_cleanup EXIT
}
net_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}

# net_start_host TRIES ARGS...: "$sim" ARGS in the background, its output in $work/host.txt, the
# process in $host (and $pids). Waits for the port the host prints, TRIES times 0.1 s at most, and
# sets $port; without one, shows the host's output and ends the script.
net_start_host() {
  local tries=$1 _
  shift
  "$sim" "$@" >"$work/host.txt" 2>&1 &
  host=$!
  pids+=("$host")
  port=""
  for _ in $(seq "$tries"); do
    port=$(sed -n 's/^hosting "Zarvenhold" on 127.0.0.1 port \([0-9][0-9]*\)$/\1/p' "$work/host.txt")
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "the host printed no port"
    cat "$work/host.txt"
    exit 1
  fi
}

# net_show WHO...: each machine's lines but the "net" line of every frame, marked with its name.
net_show() {
  local who
  for who in "$@"; do grep -v '^net ' "$work/$who.txt" | sed "s/^/$who: /"; done
}

# check CONDITION WHAT: evaluates the condition (in the caller's variables); when it fails, says
# so and marks the run failed.
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

# net_end: the closing line, and the script's end with the verdict.
net_end() {
  [ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
  exit $fail
}

# net_segment FILE PART: the "net" lines of FILE in one part of the run: 0 before the first
# resynchronisation is requested, 2 from its end to the next. In part 2 outside game type 2
# ($game_type) the random state is dropped: game type 1 brings only the players' places in step.
net_segment() {
  awk -v which="$2" -v gt="$game_type" '
    /^resync 1: requested/ { part = 1; next }
    /^resync 1: done$/ { part = 2; next }
    /^resync [0-9]+: / { if (part == 2) exit }
    /^net / && part == which { if (part == 2 && gt != 2) sub(/ random [0-9a-f]+/, ""); print }' "$1"
}

# net_same_lines A B COUNTED DIFFERENT: as many first lines of the files A and B as the shorter
# holds, at least 100 ("COUNTED (a, b)" fails otherwise), are the same ("DIFFERENT" fails
# otherwise, with the first differences).
net_same_lines() {
  local a b k
  a=$(wc -l <"$1")
  b=$(wc -l <"$2")
  k=$((a < b ? a : b))
  check '[ "$k" -ge 100 ]' "$3 ($a, $b)"
  if ! cmp -s <(head -n "$k" "$1") <(head -n "$k" "$2"); then
    echo "FAILED: $4"
    diff <(head -n "$k" "$1") <(head -n "$k" "$2") | head -6
    fail=1
  fi
}
