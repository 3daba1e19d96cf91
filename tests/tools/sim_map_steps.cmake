# Runs zarvenhold-sim --campaign --map-steps on a copy of the shared sample tree, twice: the day's
# packages fly on the campaign map from 11:10 for STEPS clock steps, every change is told, and the
# campaign's digest by part ends the account. Both runs print the same, digest for digest.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DSTEPS=<n>.
foreach(run 1 2)
  file(REMOVE_RECURSE "${WORK}/run${run}")
  file(COPY "${DATA}/" DESTINATION "${WORK}/run${run}")
  execute_process(COMMAND "${TOOL}" --data "${WORK}/run${run}" --campaign --map-steps ${STEPS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "map run ${run} failed (${rc}):\n${out${run}}\n${err}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "the two map runs differ:\n${out1}\n----\n${out2}")
endif()
foreach(part packages nodes diary intelligence generator)
  string(REGEX MATCH "digest ${part} [0-9a-f]+" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the map run's digest lacks its ${part}:\n${out1}")
  endif()
endforeach()
# The day's flights, in the air at the start, fly their routes waypoint by waypoint, land, rearm
# for their turnaround and are released when their packages finish.
foreach(pattern "squad 0: state 0, at" "squad 0: waypoint 0[0-9a-f]+" "squad 0: state 33, at"
                "squad 0: state 48, landed, at 0 m" "squad 0: status 22" "squad 0: released"
                "package [0-9]+: status 23")
  string(REGEX MATCH "${pattern}" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the map run lacks '${pattern}':\n${out1}")
  endif()
endforeach()
# The radar chain plots the raid and numbers it, the RAF scrambles an intercept against it, and
# the intercept is vectored onto the raid's leader.
foreach(pattern "package 0 raid 0: detected, byte 137" "package 0 raid 0: raid number 1"
                "RAF scrambles against package 0 raid 0" "squad 0: state 32, at"
                "squad 0: engages 1200")
  string(REGEX MATCH "${pattern}" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the map run lacks '${pattern}':\n${out1}")
  endif()
endforeach()
