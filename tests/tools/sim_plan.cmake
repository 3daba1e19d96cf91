# Runs zarvenhold-sim --plan on a copy of the shared sample tree, twice. Each run starts campaign 1,
# makes a Level Bomb raid with Attached and Detached escorts and an RAF intercept of its lead squad,
# times both, prints them with their take-off slots and waypoint times, and writes "Package.dat",
# reads it and writes it again; both runs print the same.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder>.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}")
file(REMOVE "${WORK}/saves/blank_nt.dat" "${WORK}/saves/settings.cfg")
foreach(run 1 2)
  execute_process(COMMAND "${TOOL}" --data "${WORK}" --plan
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "plan run ${run} failed (${rc}):\n${out${run}}\n${err}")
  endif()
endforeach()
# The first run writes the node-table cache, the second reads it; the rest is alike.
string(REPLACE "node-table cache written" "node-table cache read" first "${out1}")
if(NOT first STREQUAL out2)
  message(FATAL_ERROR "the two runs print different plans:\n${out1}\n----\n${out2}")
endif()
foreach(expected "written, read, written again: identical" "package 0: duty 12"
                 "package 1: duty 1" "read back:")
  string(FIND "${out1}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the plan lacks '${expected}':\n${out1}")
  endif()
endforeach()
# The raid holds its bombers (role 12), Attached (25..30) and Detached (17..22) escorts, and its
# route the escorts' patrol pair and each squad's take-off and landing.
foreach(pattern "role 12, target 0" "role 2[5-9], target 0|role 30, target 0" "role 1[7-9], target|role 2[0-2], target"
                "kind -26, name" "kind -27, name" "kind -24, name [0-9]+, squad 0" "kind -28, name [0-9]+, squad 0"
                "take-off [0-2][0-9]:[0-5][0-9]:[0-5][0-9]" "kind -17, name [0-9]+, time [0-2][0-9]:[0-5][0-9]"
                "target time [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")
  string(REGEX MATCH "${pattern}" found "${out1}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the plan lacks '${pattern}':\n${out1}")
  endif()
endforeach()
if(NOT EXISTS "${WORK}/saves/Package.dat")
  message(FATAL_ERROR "the plan wrote no Package.dat")
endif()
