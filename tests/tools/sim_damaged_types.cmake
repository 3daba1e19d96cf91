# Runs zarvenhold-sim on copies of the shared sample tree whose type or flight-model file of the
# Spitfire is damaged, and checks that each flies quick mission 1 as the sound tree does (the
# damaged type takes its built-in values, the damaged model file counts as missing and the
# built-in model flies), and that the damaged file is left as it was:
#   - a bit flipped in a keyword of models/Spitfire1A.acd;
#   - models/Spitfire1A.acd cut in half;
#   - models/Spitfire1A.acm emptied;
#   - models/Spitfire1A.acm cut in half.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder>
# -DTICKS=<n>.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run.cmake)
function(run_mission tree result)
  sim_run(out "mission 1 on ${tree}" --data "${tree}" --mission 1 --ticks ${TICKS}
          --report-every 250)
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}/sound")
run_mission("${WORK}/sound" sound)
if(NOT sound MATCHES "\n  [0-9a-f]+ Spitfire1A ")
  message(FATAL_ERROR "no Spitfire in mission 1:\n${sound}")
endif()

foreach(kind flipped cut emptied model-cut)
  set(tree "${WORK}/${kind}")
  file(COPY "${WORK}/sound/" DESTINATION "${tree}")
  if(kind MATCHES "^model-|emptied")
    set(damaged "${tree}/models/Spitfire1A.acm")
  else()
    set(damaged "${tree}/models/Spitfire1A.acd")
  endif()
  file(READ "${damaged}" text)
  string(LENGTH "${text}" length)
  math(EXPR half "${length} / 2")
  if(kind STREQUAL "flipped")
    # 'u' (0x75) to 't' (0x74): an unknown keyword.
    string(REPLACE "\nCruisevel " "\nCrtisevel " text "${text}")
  elseif(kind STREQUAL "emptied")
    set(text "")
  else()
    string(SUBSTRING "${text}" 0 ${half} text)
  endif()
  if(kind STREQUAL "flipped" AND NOT text MATCHES "\nCrtisevel ")
    message(FATAL_ERROR "${damaged} has no Cruisevel line to damage")
  endif()
  file(WRITE "${damaged}" "${text}")
  file(GLOB_RECURSE files RELATIVE "${tree}" "${tree}/*")

  run_mission("${tree}" out)
  if(NOT out STREQUAL sound)
    message(FATAL_ERROR "mission 1 with ${kind} ${damaged} flies otherwise than on the sound "
                        "tree:\n${out}\n--- sound:\n${sound}")
  endif()
  file(READ "${damaged}" after)
  if(NOT after STREQUAL text)
    message(FATAL_ERROR "${damaged} was written over")
  endif()
  file(GLOB_RECURSE files_after RELATIVE "${tree}" "${tree}/*")
  if(NOT files_after STREQUAL files)
    message(FATAL_ERROR "the run changed the tree's files:\n${files}\n---\n${files_after}")
  endif()
endforeach()
