# Runs zarvenhold-sim twice on quick mission 2 of the shared sample tree with the seed whose
# sticks strike the works, and checks the ground damage it prints at the end: the works (the
# target group 10752) are in the store with a damaged element and a measured damage, the store is
# shown again after the repair of a period end (which never adds damage), and both runs print
# the same lines.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n> -DSEED=<n>.
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 2 --ticks ${TICKS}
                          --report-every 0 --seed ${SEED}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of mission 2 failed (${rc}):\n${out}\n${err}")
  endif()
  string(REGEX MATCHALL "world damage[^\n]*" lines${run} "${out}")
endforeach()
if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs left different damage:\n${lines1}\n---\n${lines2}")
endif()
set(pattern "target 2a00 items ([0-9]+) elements ([0-9]+) total ([0-9]+)")
string(REGEX MATCH "world damage: ${pattern}" before "${lines1}")
if(NOT before OR CMAKE_MATCH_1 LESS 1 OR CMAKE_MATCH_2 LESS 1 OR CMAKE_MATCH_3 LESS 1)
  message(FATAL_ERROR "the works are not in the store with damage:\n${lines1}")
endif()
set(elements ${CMAKE_MATCH_2})
set(total ${CMAKE_MATCH_3})
string(REGEX MATCH "world damage repaired: ${pattern}" after "${lines1}")
if(after)
  if(CMAKE_MATCH_2 GREATER elements OR CMAKE_MATCH_3 GREATER total)
    message(FATAL_ERROR "the repair added damage to the works:\n${lines1}")
  endif()
elseif(NOT lines1 MATCHES "world damage repaired: ")
  message(FATAL_ERROR "no store after the repair:\n${lines1}")
endif()
