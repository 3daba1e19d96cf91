# Runs zarvenhold-sim on quick mission 1 of the shared sample tree once for each seed given and
# reads the fight's summary lines ("side NAME aircraft N bursts N ..."): both sides' fighters fire
# in the battle. Who gets a shot in first is the fight's own affair, so a side need fire only in
# one of the runs; a side whose guns stay silent in all of them never brings its nose on or never
# pulls the trigger. Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n>
# "-DSEEDS=<n;n;...>".
set(fired_RAF 0)
set(fired_Luftwaffe 0)
set(counts "")
foreach(seed IN LISTS SEEDS)
  execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks ${TICKS} --report-every 0
                          --seed ${seed}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mission 1 with seed ${seed} failed (${rc}):\n${out}\n${err}")
  endif()
  foreach(side RAF Luftwaffe)
    if(NOT out MATCHES "\nside ${side} aircraft ([0-9]+) bursts ([0-9]+) ")
      message(FATAL_ERROR "seed ${seed}: no summary line for the ${side}:\n${out}")
    endif()
    if(CMAKE_MATCH_1 EQUAL 0)
      message(FATAL_ERROR "seed ${seed}: the ${side} has no aircraft in the fight:\n${out}")
    endif()
    string(APPEND counts "seed ${seed} ${side} bursts ${CMAKE_MATCH_2}\n")
    if(CMAKE_MATCH_2 GREATER 0)
      math(EXPR fired_${side} "${fired_${side}} + 1")
    endif()
  endforeach()
endforeach()
foreach(side RAF Luftwaffe)
  if(fired_${side} EQUAL 0)
    message(FATAL_ERROR "the ${side} never fires in mission 1 (${TICKS} ticks):\n${counts}")
  endif()
endforeach()
message(STATUS "${counts}")
