# Quick mission 3 of the shared sample tree with two seeds of the shared random generator.
# Each seed is run twice and the two runs print the same account, event for event and digest
# for digest; the two seeds give different runs (the final digests differ). Each run ends with
# the fight in figures before the final digest:
#   side RAF aircraft 4 bursts N hits N lost N bailed-out N
#   side Luftwaffe aircraft 4 bursts N hits N lost N bailed-out N
#   fight <first sighting tick or -> <last loss tick or ->
# and the figures agree with the account's own lines: the bursts need fire events of the side,
# the losses are the side's kills. In each run both sides fire.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n> -DSEEDS=<a;b>.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run_twice.cmake)

list(LENGTH SEEDS nseeds)
if(NOT nseeds EQUAL 2)
  message(FATAL_ERROR "SEEDS must name two seeds, got '${SEEDS}'")
endif()
set(digests "")
foreach(seed IN LISTS SEEDS)
  sim_run_twice(out --data "${DATA}" --mission 3 --ticks ${TICKS} --report-every 0 --events
                --seed ${seed})
  string(REGEX MATCH "\ndigest ([0-9a-f]+)\n" digest "${out}")
  if(NOT digest)
    message(FATAL_ERROR "seed ${seed}: no final digest:\n${out}")
  endif()
  list(APPEND digests "${CMAKE_MATCH_1}")

  # The summary: two side lines, RAF first, and the fight line, just before the final digest.
  set(side_re "side [A-Za-z]+ aircraft [0-9]+ bursts [0-9]+ hits [0-9]+ lost [0-9]+ bailed-out [0-9]+")
  if(NOT out MATCHES "\n(${side_re})\n(${side_re})\nfight ([0-9]+|-) ([0-9]+|-)\ntick ${TICKS} [^\n]*\ndigest [0-9a-f]+\n")
    message(FATAL_ERROR "seed ${seed}: no summary before the final digest:\n${out}")
  endif()
  set(side_lines "${CMAKE_MATCH_1};${CMAKE_MATCH_2}")
  set(first_sighting "${CMAKE_MATCH_3}")
  set(last_loss "${CMAKE_MATCH_4}")
  set(names "")
  set(aircraft "")
  set(bursts "")
  set(lost "")
  foreach(line IN LISTS side_lines)
    string(REGEX MATCH "side ([A-Za-z]+) aircraft ([0-9]+) bursts ([0-9]+) hits [0-9]+ lost ([0-9]+)"
           parts "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND aircraft ${CMAKE_MATCH_2})
    list(APPEND bursts ${CMAKE_MATCH_3})
    list(APPEND lost ${CMAKE_MATCH_4})
  endforeach()
  if(NOT names STREQUAL "RAF;Luftwaffe" OR NOT aircraft STREQUAL "4;4")
    message(FATAL_ERROR "seed ${seed}: expected RAF then Luftwaffe with four aircraft each:\n${out}")
  endif()

  # The aircraft of each side by decimal UID, from the start account (events name them so).
  string(FIND "${out}" "\nstart:\n" at_start)
  string(SUBSTRING "${out}" ${at_start} -1 start)
  string(FIND "${start}" "\ntick " first)
  string(SUBSTRING "${start}" 0 ${first} start)
  set(RAF "")
  set(Luftwaffe "")
  string(REGEX MATCHALL "\n  [0-9a-f]+ [^ ]+ +(RAF|Luftwaffe) [^\n]*" lines "${start}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n  ([0-9a-f]+) [^ ]+ +([A-Za-z]+) .*" "\\1;\\2" parts "${line}")
    list(GET parts 0 hex)
    list(GET parts 1 side)
    math(EXPR uid "0x${hex}")
    list(APPEND ${side} ${uid})
  endforeach()

  # Both sides fire, and the figures agree with the account: a side with bursts has fire events,
  # and its losses are the kills of its aircraft.
  string(REGEX MATCHALL "tick [0-9]+ fire [0-9]+ " fires "${out}")
  string(REGEX MATCHALL "tick [0-9]+ kill [0-9]+ " kills "${out}")
  foreach(i 0 1)
    list(GET names ${i} side)
    list(GET bursts ${i} n_bursts)
    list(GET lost ${i} n_lost)
    set(fired 0)
    foreach(e IN LISTS fires)
      string(REGEX REPLACE "tick [0-9]+ fire ([0-9]+) " "\\1" uid "${e}")
      list(FIND ${side} ${uid} at)
      if(NOT at EQUAL -1)
        math(EXPR fired "${fired} + 1")
      endif()
    endforeach()
    set(killed "")
    foreach(e IN LISTS kills)
      string(REGEX REPLACE "tick [0-9]+ kill ([0-9]+) " "\\1" uid "${e}")
      list(FIND ${side} ${uid} at)
      if(NOT at EQUAL -1)
        list(APPEND killed ${uid})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES killed)
    list(LENGTH killed n_killed)
    # Both sides fire in every run of the seeds given here.
    if(n_bursts EQUAL 0 OR fired EQUAL 0)
      message(FATAL_ERROR "seed ${seed}: side ${side} did not fire (${n_bursts} bursts, ${fired} "
                          "fire events):\n${out}")
    endif()
    if(n_bursts GREATER fired)
      message(FATAL_ERROR "seed ${seed}: side ${side} has ${n_bursts} bursts from ${fired} fire "
                          "events")
    endif()
    if(NOT n_lost EQUAL n_killed)
      message(FATAL_ERROR "seed ${seed}: side ${side} lost ${n_lost} by the summary, "
                          "${n_killed} by the kill events:\n${out}")
    endif()
  endforeach()

  # The fight line: the first sighting is the first combat sighting line; the last loss is the
  # last kill event, "-" without one.
  string(REGEX MATCH "\ntick ([0-9]+) combat sighting " sighting "${out}")
  if(NOT sighting OR NOT first_sighting STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "seed ${seed}: the fight starts at '${first_sighting}', the first "
                        "sighting line is '${sighting}'")
  endif()
  if(kills)
    list(GET kills -1 last_kill)
    string(REGEX REPLACE "tick ([0-9]+) .*" "\\1" last_kill "${last_kill}")
  else()
    set(last_kill "-")
  endif()
  if(NOT last_loss STREQUAL last_kill)
    message(FATAL_ERROR "seed ${seed}: the fight ends at '${last_loss}', the last kill at "
                        "'${last_kill}'")
  endif()
  message(STATUS "seed ${seed}: bursts ${bursts}, lost ${lost}, fight ${first_sighting} to "
                 "${last_loss}")
endforeach()

list(GET digests 0 d1)
list(GET digests 1 d2)
if(d1 STREQUAL d2)
  message(FATAL_ERROR "seeds ${SEEDS} gave the same run (digest ${d1})")
endif()
