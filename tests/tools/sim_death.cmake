# Runs zarvenhold-sim on quick mission 1 of the shared sample tree and sends an airborne aircraft
# into its death sequence (--down UID:AT): its loss is booked at once (a kill event), it levels off,
# chooses its spiral, spirals down and reaches the ground, where the landing effects take it over
# with contact kind 5 (a crash event), each in that order. Two runs print the same digests. A
# --down naming no aircraft ends with exit status 2 and says why. Called by ctest with
# -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DUID=<decimal UID> -DAT=<tick> -DTICKS=<n>.
string(REPEAT "[0-9a-f]" 16 h16)
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks ${TICKS} --report-every 100
                          --events --down ${UID}:${AT}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of mission 1 failed (${rc}):\n${out${run}}\n${err}")
  endif()
  string(REGEX MATCHALL "(tick [0-9]+ [a-z]+ ${h16}[^\n]*|digest ${h16})" digests${run}
         "${out${run}}")
endforeach()
set(out "${out1}")

# The aircraft flies at the start (an account line with its height above the ground).
math(EXPR hex "${UID}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" hex "${hex}")
string(REGEX MATCH "\n +0*${hex} [^\n]* ([0-9]+) m, [^\n]*movecode [0-9]+ ([A-Z_0-9]+)" start "${out}")
if(NOT start)
  message(FATAL_ERROR "aircraft ${UID} (${hex}) is not in the account at the start:\n${out}")
endif()
if(CMAKE_MATCH_1 LESS 500)
  message(FATAL_ERROR "aircraft ${UID} starts below 500 m, not in the air:\n${start}")
endif()

set(last ${AT})
foreach(step "kill ${UID} [0-9]+ 0" "levelled ${UID} " "spiral ${UID} " "crash ${UID} 5 0")
  string(REGEX MATCHALL "tick [0-9]+ ${step}" hits "${out}")
  list(LENGTH hits n)
  if(n EQUAL 0)
    message(FATAL_ERROR "aircraft ${UID} has no '${step}' event:\n${out}")
  endif()
  list(GET hits 0 hit)
  string(REGEX REPLACE "^tick ([0-9]+) .*" "\\1" tick "${hit}")
  if(tick LESS last)
    message(FATAL_ERROR "aircraft ${UID}: '${step}' at tick ${tick} before the step before it "
                        "(tick ${last}):\n${out}")
  endif()
  if(step MATCHES "^kill")
    if(NOT tick EQUAL AT)
      message(FATAL_ERROR "aircraft ${UID}: the loss was booked at tick ${tick}, not ${AT}")
    endif()
    list(LENGTH hits kills)
    if(NOT kills EQUAL 1)
      message(FATAL_ERROR "aircraft ${UID}: its loss was booked ${kills} times:\n${out}")
    endif()
  endif()
  set(last ${tick})
endforeach()

# At the end it lies on the ground, still in its death movecode (the landing effects do nothing
# yet) or finished by the death timer.
string(FIND "${out}" "\nend:" endAt)
string(SUBSTRING "${out}" ${endAt} -1 endAccount)
string(REGEX MATCH "\n +0*${hex} [^\n]* ([0-9]+) m, [^\n]*movecode ([0-9]+)" ended "${endAccount}")
if(NOT ended OR NOT (CMAKE_MATCH_2 EQUAL 10 OR CMAKE_MATCH_2 EQUAL 1))
  message(FATAL_ERROR "aircraft ${UID} is not dying or finished at the end:\n${ended}")
endif()

list(LENGTH digests1 n)
if(n LESS 2)
  message(FATAL_ERROR "no digests in the output:\n${out}")
endif()
if(NOT digests1 STREQUAL digests2)
  message(FATAL_ERROR "the two runs differ:\n${digests1}\n--\n${digests2}")
endif()

# A UID that names no aircraft (a waypoint) is refused at its tick.
execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks 5 --down 0x100:2
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "no aircraft has UID 256")
  message(FATAL_ERROR "--down of a waypoint gave exit status ${rc}: ${err}")
endif()
