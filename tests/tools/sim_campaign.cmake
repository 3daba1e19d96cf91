# Runs zarvenhold-sim on the sample campaign's packages of the day, on a copy of the shared sample
# tree (the run writes the mission's package file and package battlefields into it), twice.
# Checks the whole loop: the day's packages read from "Package.dat" are written again at mission
# start, byte for byte as they were, and as the package battlefields 0x8401 and 0x8402; those load
# into the 3D world and fly; when the world closes its results are handed to the campaign, which
# reads "Package.dat" again and applies them: the raid's group, which the 3D world flew past its
# first waypoint, stands where it was left, flies to its second waypoint and is en route (state
# 15); the interception squad, in the package band too, flies expanded around the player and has
# its results applied. Both runs print the same.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DTICKS=<n>.
foreach(run 1 2)
  file(REMOVE_RECURSE "${WORK}/run${run}")
  file(COPY "${DATA}/" DESTINATION "${WORK}/run${run}")
  execute_process(COMMAND "${TOOL}" --data "${WORK}/run${run}" --campaign --ticks ${TICKS}
                          --report-every 0
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the campaign run ${run} failed (${rc}):\n${out${run}}\n${err}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "the two campaign runs differ:\n${out1}\n----\n${out2}")
endif()
set(out "${out1}")

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DATA}/saves/Package.dat"
                        "${WORK}/run1/saves/Package.dat" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the package file written at mission start differs from the one read")
endif()
foreach(f BF8401.BF BF8402.BF)
  if(NOT EXISTS "${WORK}/run1/packages/${f}")
    message(FATAL_ERROR "mission start wrote no package battlefield ${f}")
  endif()
endforeach()

string(FIND "${out}" "packages after the flight:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the packages were not read back after the flight:\n${out}")
endif()
string(SUBSTRING "${out}" 0 ${at} before)
string(SUBSTRING "${out}" ${at} -1 after)

# Each route of the day is printed: waypoints with their kinds, names and legs.
if(NOT before MATCHES "routes of the day:\n  package 0 route:\n    waypoint [0-9a-f]+: kind -?[0-9]+, name [0-9]+")
  message(FATAL_ERROR "the routes of the day are not printed:\n${before}")
endif()

# The raid: planned at its start, taking off (13), its group flying to its first waypoint.
string(REGEX MATCH "squad 0: leader 1200[^\n]*" planned "${before}")
if(NOT planned MATCHES "status 13, .* at 307.0 km E 335.0 km N 4500 m, flying to 0140")
  message(FATAL_ERROR "the raid is not planned as the sample campaign has it: '${planned}'")
endif()
# In the 3D world its grouped record flies its route.
if(NOT before MATCHES "\n  1200 He111 +Luftwaffe leader +at 307.0 km E 335.0 km N")
  message(FATAL_ERROR "the raid's group did not load into the 3D world:\n${before}")
endif()
string(REGEX MATCH "\nend:.*" final "${before}")
string(REGEX MATCH "\n  1200 He111[^\n]*" flown "${final}")
string(REGEX REPLACE ".* at ([0-9.]+ km E [0-9.]+ km N [0-9]+ m).*" "\\1" where "${flown}")
if(where STREQUAL "" OR flown MATCHES "at 307.0 km E 335.0 km N")
  message(FATAL_ERROR "the raid's group did not fly: '${flown}'")
endif()
# Read back with the results applied: where the 3D world left it, past its first waypoint, en
# route.
string(REGEX MATCH "squad 0: leader 1200[^\n]*" applied "${after}")
if(NOT applied MATCHES "status 15, .* at ${where}, flying to 0141")
  message(FATAL_ERROR "the raid's results were not applied (at ${where}): '${applied}'")
endif()
# The interception squad, numbered in the package band, flies as a grouped record expanded
# around the player: its results are applied as the raid's are.
string(REGEX MATCH "squad 0: leader 1201[^\n]*" interceptBefore "${before}")
string(REGEX MATCH "squad 0: leader 1201[^\n]*" interceptAfter "${after}")
if(NOT interceptBefore MATCHES "status 13, .* at 302.0 km E 380.0 km N"
   OR NOT interceptAfter MATCHES "status 15, " OR interceptAfter MATCHES "at 302.0 km E 380.0 km N")
  message(FATAL_ERROR "the interception squad did not fly: '${interceptBefore}' / '${interceptAfter}'")
endif()
# Each package's raids with their labels: the Luftwaffe raid as the RAF player sees it, detected
# ("H"), the RAF's interception as its own ("F").
foreach(when before after)
  if(NOT "${${when}}" MATCHES "package 0: duty 12[^\n]*\n[^\n]*\n    raid 0: squads 0-0, [^\n]*label H[0-9][0-9][0-9]\n")
    message(FATAL_ERROR "the raid's label is missing (${when}):\n${${when}}")
  endif()
  if(NOT "${${when}}" MATCHES "package 1: duty 1,[^\n]*\n[^\n]*\n    raid 0: squads 0-0, [^\n]*label F[0-9][0-9][0-9]\n")
    message(FATAL_ERROR "the interception's label is missing (${when}):\n${${when}}")
  endif()
endforeach()
# After the flight the war statistics count as taken off every aircraft of the day's squads.
string(REGEX MATCHALL "squad [0-9]+: [^\n]*aircraft [0-9a-f]+" squads "${before}")
set(planned 0)
foreach(squad IN LISTS squads)
  string(REGEX REPLACE ".*aircraft [0-9a-f]*([0-9a-f])$" "\\1" digit "${squad}")
  math(EXPR planned "${planned} + 0x${digit}")
endforeach()
string(REGEX MATCHALL "took off [0-9]+" tookOff "${after}")
set(flown 0)
foreach(t IN LISTS tookOff)
  string(REGEX REPLACE "took off " "" n "${t}")
  math(EXPR flown "${flown} + ${n}")
endforeach()
if(planned EQUAL 0 OR NOT flown EQUAL planned)
  message(FATAL_ERROR "took off ${flown} aircraft, the squads hold ${planned}:\n${after}")
endif()
# The squadron diary after the flight: the raid's group with its result text and its Gruppe's
# launched aircraft, and the interception tied to that raid group with its squadron's.
string(FIND "${after}" "squadron diary:\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the squadron diary is not printed after the flight:\n${after}")
endif()
string(SUBSTRING "${after}" ${at} -1 diary)
if(NOT diary MATCHES "\n  raid group 0: day 0, kind [0-9], target [0-9a-f]+, time [0-9]+, result [0-9]+ \"[^\"\n]+\"\n      Gruppe [0-9]+: launched [1-9][0-9]*, lost [0-9]+, damaged [0-9]+, pilots [0-9]+, kills( [0-9]+)+\n    intercept 0: [^\n]*\n      squadron [0-9]+: launched [1-9]")
  message(FATAL_ERROR "the diary does not hold the raid and its interception:\n${diary}")
endif()
