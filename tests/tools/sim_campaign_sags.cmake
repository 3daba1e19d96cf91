# Runs zarvenhold-sim on the sample campaign with --events, twice, on copies of the sample tree:
# the player's squad (a grouped record of the package band) is expanded as the 3D world starts and
# the player flies one of its aircraft; the raid's grouped record is expanded as it nears the
# player and collapsed when far again. Both runs print the same.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DTICKS=<n>.
foreach(run 1 2)
  file(REMOVE_RECURSE "${WORK}/run${run}")
  file(COPY "${DATA}/" DESTINATION "${WORK}/run${run}")
  execute_process(COMMAND "${TOOL}" --data "${WORK}/run${run}" --campaign --ticks ${TICKS}
                          --report-every 0 --events
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the campaign run ${run} failed (${rc}):\n${out${run}}\n${err}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "the two campaign runs differ:\n${out1}\n----\n${out2}")
endif()
# The interception (record 4609) is expanded before the first move cycle; the player flies one
# of its aircraft, in the formation of the group.
if(NOT out1 MATCHES "\ntick 0 sag-expanded 4609 [0-9]+ 0\n")
  message(FATAL_ERROR "the player's group was not expanded at the start:\n${out1}")
endif()
if(NOT out1 MATCHES "\n  13[0-9a-f][0-9a-f] Hurricane1A +RAF +(leader|follower)[^\n]*\\(player\\)")
  message(FATAL_ERROR "the player does not fly an aircraft of the expanded group:\n${out1}")
endif()
# The raid (record 4608) flies as a group until it nears the player, then is expanded.
string(REGEX MATCH "\ntick ([0-9]+) sag-expanded 4608 " raid "${out1}")
if(raid STREQUAL "" OR CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "the raid was not expanded as it neared the player:\n${out1}")
endif()
set(raidTick ${CMAKE_MATCH_1})
# Far from the player again, after its bombing run, the raid is collapsed into its group.
string(REGEX MATCH "\ntick ([0-9]+) sag-collapsed 4608 " collapse "${out1}")
if(collapse STREQUAL "" OR NOT CMAKE_MATCH_1 GREATER raidTick)
  message(FATAL_ERROR "the raid was not collapsed when far from the player:\n${out1}")
endif()
