# The player's stand-in in a headless run (the aircraft marked "(player)" in the start account,
# flown by the AI in the player's place) fights as any other aircraft: the other side's rounds
# hit it and their damage can bring it down. Quick mission 1 of the shared sample tree is run
# with seeds FIRST_SEED, FIRST_SEED + 1, ... until the stand-in is hit, at LAST_SEED at the
# latest. In every run, wherever it goes down, it was hit before its loss, and its side's summary
# counts the loss.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n> -DFIRST_SEED=<a>
# -DLAST_SEED=<b>.
set(hit_runs "")
foreach(seed RANGE ${FIRST_SEED} ${LAST_SEED})
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks ${TICKS}
                          --report-every 0 --events --seed ${seed}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "seed ${seed}: mission 1 failed (${rc}):\n${out}\n${err}")
  endif()

  # The stand-in: the one aircraft the start account marks as the player's.
  string(FIND "${out}" "\ntick " first)
  string(SUBSTRING "${out}" 0 ${first} start)
  string(REGEX MATCHALL "\n  [0-9a-f]+ [^\n]* \\(player\\)" marked "${start}")
  list(LENGTH marked n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "seed ${seed}: expected one aircraft marked as the player's, got ${n}:\n"
                        "${start}")
  endif()
  string(REGEX REPLACE "^\n  ([0-9a-f]+) [^ ]+ +([A-Za-z]+) .*" "\\1;\\2" parts "${marked}")
  list(GET parts 0 hex)
  list(GET parts 1 side)
  math(EXPR uid "0x${hex}")

  # A hit names the aircraft hit first, then the one whose rounds struck it.
  string(REGEX MATCHALL "tick [0-9]+ hit ${uid} [0-9]+ " hits "${out}")
  list(LENGTH hits n_hits)
  set(first_hit -1)
  if(hits)
    list(GET hits 0 first_hit)
    string(REGEX REPLACE "tick ([0-9]+) .*" "\\1" first_hit "${first_hit}")
    list(APPEND hit_runs ${seed})
  endif()

  string(REGEX MATCH "tick ([0-9]+) kill ${uid} " killed "${out}")
  if(killed)
    set(at ${CMAKE_MATCH_1})
    if(first_hit EQUAL -1 OR first_hit GREATER at)
      message(FATAL_ERROR "seed ${seed}: the stand-in ${uid} went down at tick ${at} with no hit "
                          "before:\n${out}")
    endif()
    if(NOT out MATCHES "\nside ${side} aircraft [0-9]+ bursts [0-9]+ hits [0-9]+ lost ([0-9]+) "
       OR CMAKE_MATCH_1 EQUAL 0)
      message(FATAL_ERROR "seed ${seed}: the stand-in ${uid} went down, yet its side's summary "
                          "counts no loss:\n${out}")
    endif()
    message(STATUS "seed ${seed}: stand-in ${uid} hit ${n_hits} times, down at tick ${at}")
  else()
    message(STATUS "seed ${seed}: stand-in ${uid} hit ${n_hits} times")
  endif()
  if(hit_runs)
    break()
  endif()
endforeach()

if(NOT hit_runs)
  message(FATAL_ERROR "the stand-in was never hit with seeds ${FIRST_SEED} to ${LAST_SEED}")
endif()
