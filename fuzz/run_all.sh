#!/usr/bin/env bash
# Runs every fuzz target for the given time, JOBS at once (default: one per processor), and
# ends with a table of each target's inputs, inputs per second and result.
#
#   fuzz/run_all.sh SECONDS [JOBS]
#
# Engine: libFuzzer when clang++ can build with -fsanitize=fuzzer, else the g++ corpus driver;
# ZV_FUZZ_ENGINE=libfuzzer or ZV_FUZZ_ENGINE=driver chooses. The targets are built with the
# sanitizers in build/fuzz-<engine> (ZV_FUZZ_BUILD names another folder). Each target's run goes
# to <build>/runs/<date>/<target>/: its log, a failing input (driver: fuzz-failure-input;
# libFuzzer: crash-*, leak-*, timeout-*, oom-*) and, under libFuzzer, the new inputs it kept
# (corpus/); copy the few that matter into fuzz/corpus/<target>/. Temporary files go in a
# folder of each run's own under $TMPDIR, else /dev/shm when there, else /tmp, and are removed
# afterwards, also when the script is stopped (Ctrl-C, kill, hang-up): the targets still
# running are stopped first. The exit status is 1 when a target failed.
set -uo pipefail

usage() {
  echo "usage: $0 SECONDS [JOBS]" >&2
  exit 2
}

[[ $# -ge 1 && $# -le 2 ]] || usage
SECONDS_EACH=$1
JOBS=${2:-$(nproc)}
[[ $SECONDS_EACH =~ ^[1-9][0-9]*$ && $JOBS =~ ^[1-9][0-9]*$ ]] || usage

ROOT=$(cd "$(dirname "$0")/.." && pwd)

# Whether clang++ builds and links a libFuzzer target here.
libfuzzer_works() {
  command -v clang++ > /dev/null || return 1
  local probe
  probe=$(mktemp -d) || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    > "$probe/probe.cpp"
  clang++ -fsanitize=fuzzer,address "$probe/probe.cpp" -o "$probe/probe" > /dev/null 2>&1
  local built=$?
  rm -rf "$probe"
  return $built
}

ENGINE=${ZV_FUZZ_ENGINE:-}
if [[ -z $ENGINE ]]; then
  if libfuzzer_works; then ENGINE=libfuzzer; else ENGINE=driver; fi
fi
case $ENGINE in
  libfuzzer | driver) ;;
  *)
    echo "ZV_FUZZ_ENGINE must be libfuzzer or driver, not '$ENGINE'" >&2
    exit 2
    ;;
esac

BUILD=${ZV_FUZZ_BUILD:-$ROOT/build/fuzz-$ENGINE}
CONFIGURE=(-S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug
  "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DZV_SANITIZE=ON
  -DZV_BUILD_BENCH=OFF)
if [[ $ENGINE == libfuzzer ]]; then
  CC=clang CXX=clang++ cmake "${CONFIGURE[@]}" -DZV_LIBFUZZER=ON > /dev/null || exit 1
else
  cmake "${CONFIGURE[@]}" -DZV_LIBFUZZER=OFF > /dev/null || exit 1
fi

TARGET_LIST=$BUILD/fuzz/fuzz_targets.txt
mapfile -t LINES < "$TARGET_LIST"
TARGETS=()
for line in "${LINES[@]}"; do TARGETS+=("${line%% *}_fuzz"); done
echo "Building ${#TARGETS[@]} fuzz targets ($ENGINE) in $BUILD"
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}" > "$BUILD/fuzz-build.log" 2>&1 || {
  tail -30 "$BUILD/fuzz-build.log"
  exit 1
}

if [[ -n ${TMPDIR:-} ]]; then
  TMP_BASE=$TMPDIR
elif [[ -d /dev/shm && -w /dev/shm ]]; then
  TMP_BASE=/dev/shm
else
  TMP_BASE=/tmp
fi
RUNS=$BUILD/runs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$RUNS"
# Every target's temporary folder lies in this one, which goes when the script ends however it
# ends. Each target runs as a job of its own process group (job control on), so that a stop
# reaches the target and the shell around it; a Ctrl-C at the terminal reaches this script
# alone, which then stops them.
set -m
TMP_RUN=$(mktemp -d "$TMP_BASE/zv_fuzz_all.XXXXXX") || exit 1
# shellcheck disable=SC2317  # called by the traps
cleanup() {
  trap - INT TERM HUP
  local pid
  for pid in $(jobs -p); do kill -TERM -- "-$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$TMP_RUN"
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 129' HUP
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Runs one target into its folder under $RUNS.
run_target() {
  local reader=$1 dict=$2
  local out=$RUNS/$reader
  mkdir -p "$out"
  local tmp=$TMP_RUN/$reader
  mkdir -p "$tmp" || return 1
  local options=()
  [[ $dict != - ]] && options+=("-dict=$dict")
  local exe=$BUILD/fuzz/${reader}_fuzz
  if [[ $ENGINE == libfuzzer ]]; then
    mkdir -p "$out/corpus"
    (cd "$out" && TMPDIR=$tmp "$exe" -max_total_time="$SECONDS_EACH" -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$out/" "${options[@]}" "$out/corpus" \
      "$ROOT/fuzz/corpus/$reader" > "$out/log" 2>&1)
  else
    (cd "$out" && TMPDIR=$tmp "$exe" -max_total_time="$SECONDS_EACH" "${options[@]}" \
      "$ROOT/fuzz/corpus/$reader" > "$out/log" 2>&1)
  fi
  echo $? > "$out/status"
  rm -rf "$tmp"
}

echo "Running each target for $SECONDS_EACH s, $JOBS at a time; results in $RUNS"
running=0
for line in "${LINES[@]}"; do
  if ((running >= JOBS)); then
    wait -n
    ((running--))
  fi
  run_target "${line%% *}" "${line#* }" &
  ((running++))
done
wait

# The summary: inputs and rate from the driver's last line or libFuzzer's final statistics.
failed=0
printf '\n%-16s %12s %12s  %s\n' target inputs inputs/s result
for line in "${LINES[@]}"; do
  reader=${line%% *}
  out=$RUNS/$reader
  status=$(cat "$out/status" 2> /dev/null || echo 1)
  if [[ $ENGINE == libfuzzer ]]; then
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -1)
    artifacts=$(find "$out" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' \
      -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | head -1)
  else
    summary=$(grep '^fuzz driver: .* inputs/s' "$out/log" | tail -1)
    inputs=$(sed -n 's/^fuzz driver: \([0-9]*\) inputs.*/\1/p' <<< "$summary")
    rate=$(sed -n 's/.*(\([0-9]*\) inputs\/s).*/\1/p' <<< "$summary")
    artifacts=$([[ -f $out/fuzz-failure-input ]] && echo "$out/fuzz-failure-input")
  fi
  if [[ $status == 0 && -z $artifacts ]]; then
    result=ok
  else
    result="FAILED (status $status) ${artifacts:-see $out/log}"
    failed=1
  fi
  printf '%-16s %12s %12s  %s\n' "$reader" "${inputs:-?}" "${rate:-?}" "$result"
done
exit $failed
