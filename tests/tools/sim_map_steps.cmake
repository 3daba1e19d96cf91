# Runs zarvenhold-sim --campaign --map-steps on a copy of the shared sample tree, twice: the day's
# packages fly on the campaign map from 11:10 for STEPS clock steps, every change is told, and the
# campaign's digest by part ends the account. Both runs print the same, digest for digest.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DSTEPS=<n>;
# with -DPLANNED=1 the planner's packages (--plan) replace the sample's, still on the ground.
foreach(run 1 2)
  file(REMOVE_RECURSE "${WORK}/run${run}")
  file(COPY "${DATA}/" DESTINATION "${WORK}/run${run}")
  if(PLANNED)
    execute_process(COMMAND "${TOOL}" --data "${WORK}/run${run}" --plan
                    RESULT_VARIABLE rc OUTPUT_VARIABLE plan ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "planning run ${run} failed (${rc}):\n${plan}\n${err}")
    endif()
  endif()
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
if(PLANNED)
  # The planned raid waits on the ground, takes off, is airborne at 200 m and sets out; the
  # planned intercept, its range now its type's tanks, meets it: the fight goes round after
  # round with aircraft lost, squads break off, and the raid flies home, lands and is released
  # after its turnaround.
  set(patterns "package 0 squad 0: state 2, at 0 m" "package 0 squad 0: state 4, at 0 m"
               "package 0 squad 0: status 13" "package 0 squad 0: state 0, at 200 m"
               "package 0 squad 0: state 51, at" "package 1 squad 0: engages [0-9a-f]+"
               "package 1 squad 0: round 1, in the air"
               "squad [0-9]+: round [0-9]+, in the air [0-9]+, out [1-9]"
               "package [0-9]+ squad [0-9]+: breaks off" "package 0 squad 0: state 47, at"
               "package 0 squad 0: state 48, landed, at 0 m" "package 0 squad 0: released"
               "package 0: status 23")
else()
  # The day's flights, in the air at the start, fly their routes waypoint by waypoint, land,
  # rearm for their turnaround and are released when their packages finish.
  # The sample's raid is plotted by the radar chain (byte 137), the planner's by an observer area.
  set(patterns "package 0 raid 0: detected, byte 137"
               "squad 0: state 0, at" "squad 0: waypoint 0[0-9a-f]+" "squad 0: state 33, at"
               "squad 0: state 48, landed, at 0 m" "squad 0: status 22" "squad 0: released"
               "package [0-9]+: status 23")
endif()
foreach(pattern ${patterns})
  string(REGEX MATCH "${pattern}" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the map run lacks '${pattern}':\n${out1}")
  endif()
endforeach()
# The radar chain plots the raid and numbers it, the RAF scrambles an intercept against it, and
# the intercept is vectored onto the raid's leader.
foreach(pattern "package 0 raid 0: detected, byte [0-9]+" "package 0 raid 0: raid number 1"
                "RAF scrambles against package 0 raid 0" "squad 0: state 32, at"
                "squad 0: engages 1200")
  string(REGEX MATCH "${pattern}" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the map run lacks '${pattern}':\n${out1}")
  endif()
endforeach()
