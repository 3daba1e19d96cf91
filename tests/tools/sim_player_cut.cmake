# Runs zarvenhold-sim on quick mission 1 of the shared sample tree from the track view with the
# world events, and sends the player's aircraft (UID, decimal) into its death sequence at tick AT:
# where it strikes the ground the view cuts to an event camera on it, told once as
# "tick N camera UID KIND 0" at the tick of its crash; the cuts raised after that one (the landing
# effects, the crash roll) print nothing. Two runs agree event for event and digest for digest.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DUID=<n> -DAT=<tick> -DTICKS=<n>.
string(REPEAT "[0-9a-f]" 16 h16)
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks ${TICKS} --report-every 100
                          --events --view track --down ${UID}:${AT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of mission 1 failed (${rc}):\n${out${run}}\n${err}")
  endif()
  string(REGEX MATCHALL "(tick [0-9]+ [a-z]+ [^\n]*|digest ${h16})" lines${run} "${out${run}}")
endforeach()
set(out "${out1}")

# The aircraft sent down is the player's.
math(EXPR hex "${UID}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" hex "${hex}")
if(NOT out MATCHES "\n +0*${hex} [^\n]*\\(player\\)")
  message(FATAL_ERROR "aircraft ${UID} (${hex}) is not the player's:\n${out}")
endif()

string(REGEX MATCH "tick ([0-9]+) crash ${UID} " crash "${out}")
if(NOT crash)
  message(FATAL_ERROR "the player's aircraft ${UID} never struck the ground:\n${out}")
endif()
set(crashTick ${CMAKE_MATCH_1})

string(REGEX MATCHALL "tick [0-9]+ camera [^\n]*" cuts "${out}")
list(LENGTH cuts n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one cut of the player's view, got ${n}:\n${cuts}\n${out}")
endif()
if(NOT cuts MATCHES "^tick ${crashTick} camera ${UID} [1-6] 0$")
  message(FATAL_ERROR "the cut is not to the player's aircraft at its crash (tick ${crashTick}): "
                      "${cuts}")
endif()

if(NOT lines1 STREQUAL lines2)
  message(FATAL_ERROR "the two runs differ:\n${lines1}\n--\n${lines2}")
endif()
