# Runs zarvenhold-sim on the sample campaign long enough that the interception squad, its raid
# gone, takes up its landing (its aircraft, expanded from their group, have no home airfield), on
# a copy of the shared sample tree. No aircraft of the world may end below sea level: a landing
# without an airfield once flew on as it pointed, down through the ground.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DTICKS=<n>.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}")
execute_process(COMMAND "${TOOL}" --data "${WORK}" --campaign --ticks ${TICKS} --report-every 0
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the campaign run failed (${rc}):\n${out}\n${err}")
endif()
string(FIND "${out}" "packages after the flight:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the campaign run did not end its flight:\n${out}")
endif()
string(SUBSTRING "${out}" 0 ${at} before)
string(REGEX MATCH "\nend:.*" final "${before}")
if(NOT final MATCHES "movecode 33 AUTO_LANDING[^\n]*\\(player\\)")
  message(FATAL_ERROR "the player's aircraft has not taken up its landing:\n${final}")
endif()
string(REGEX MATCHALL "\n  [0-9a-f]+ [^\n]* km N -[0-9]+ m,[^\n]*" under "${final}")
if(under)
  message(FATAL_ERROR "aircraft ended below the ground:${under}")
endif()
