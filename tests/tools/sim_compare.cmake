# Runs zarvenhold-sim twice on one quick mission of the shared sample tree and compares every
# digest it prints; a missing mission must end with exit status 2. Called by ctest with
# -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DMISSION=<n> and optionally -DTICKS=<n> (1,000, at least
# 1,000).
if(NOT DEFINED TICKS)
  set(TICKS 1000)
endif()
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission ${MISSION} --ticks ${TICKS}
                          --report-every 100
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} of mission ${MISSION} failed (${rc}):\n${out}\n${err}")
  endif()
  string(REGEX MATCHALL "(tick [0-9]+ [^\n]*|digest [0-9a-f]+)" digests${run} "${out}")
endforeach()
list(LENGTH digests1 n)
if(n LESS 11)
  message(FATAL_ERROR "mission ${MISSION}: expected 10 reports and the digest, got:\n${digests1}")
endif()
list(GET digests1 -1 last)
if(NOT last MATCHES "^digest [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
  message(FATAL_ERROR "mission ${MISSION}: the last line is not a digest: ${last}")
endif()
foreach(part damage transients)
  if(NOT out MATCHES " ${part} [0-9a-f]+")
    message(FATAL_ERROR "mission ${MISSION}: no ${part} part in the digests:\n${out}")
  endif()
endforeach()
if(NOT digests1 STREQUAL digests2)
  message(FATAL_ERROR "mission ${MISSION}: the two runs differ:\n${digests1}\n--\n${digests2}")
endif()
execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 99 --ticks 1
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "a missing mission gave exit status ${rc}, not 2")
endif()
