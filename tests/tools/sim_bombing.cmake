# Runs zarvenhold-sim on quick mission 2 of the shared sample tree with its world events and
# checks the raid against its defence: the Hurricanes meet the six He 111s, and every He 111
# that is not shot down first starts its bombing run on the works (the target group 10752); a
# run ends (with its bombs away when the bomber still has a lead to drop with) unless the bomber
# is shot down in it, and a bomber whose run ended is back on its route (AUTO_FOLLOWWP) at the
# end unless shot down later; at least one stick falls. The works stand undamaged at the start;
# damage at the end was done by the bombs, and they count as destroyed exactly when their
# building is hit. (Whether a stick hits the works is chance: the leader's stick falls short and
# the followers release up to five seconds after it.) The He 111s' gunners fire back, and the
# fight's summary counts their bursts.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n>.
execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 2 --ticks ${TICKS} --report-every 0
                        --events
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mission 2 failed (${rc}):\n${out}\n${err}")
endif()

string(FIND "${out}" "\nend:" at)
string(SUBSTRING "${out}" 0 ${at} start)
string(SUBSTRING "${out}" ${at} -1 final)

# The six He 111s (the UIDs of the He111 lines at the start).
string(REGEX MATCHALL "\n +[0-9a-f]+ He111 " bombers "${start}")
list(LENGTH bombers n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "expected six He 111s at the start, got ${n}:\n${start}")
endif()
set(released_any FALSE)
foreach(line IN LISTS bombers)
  string(REGEX REPLACE "\n +([0-9a-f]+) He111 " "\\1" hex "${line}")
  math(EXPR uid "0x${hex}")
  string(REGEX MATCH "tick ([0-9]+) kill ${uid} " hit "${out}")
  set(killed -1)
  if(hit)
    set(killed ${CMAKE_MATCH_1})
  endif()
  string(REGEX MATCH "tick ([0-9]+) bomb-run ${uid} 10752 " hit "${out}")
  if(NOT hit)
    # Only the defence keeps a bomber from its run.
    if(killed EQUAL -1)
      message(FATAL_ERROR "He 111 ${uid} never started its run on the works:\n${out}")
    endif()
    continue()
  endif()
  set(began ${CMAKE_MATCH_1})
  # The run ends (bombs away first when it had a lead to drop with), unless the bomber is shot
  # down in it.
  string(REGEX MATCH "tick ([0-9]+) run-over ${uid} 10752 " hit "${out}")
  if(NOT hit OR CMAKE_MATCH_1 LESS began)
    if(killed GREATER_EQUAL began)
      continue()
    endif()
    message(FATAL_ERROR "He 111 ${uid} never ended its run (from tick ${began}):\n${out}")
  endif()
  set(over ${CMAKE_MATCH_1})
  string(REGEX MATCH "tick ([0-9]+) fire ${uid} 3 " hit "${out}")
  if(hit AND CMAKE_MATCH_1 GREATER_EQUAL began AND CMAKE_MATCH_1 LESS_EQUAL over)
    set(released_any TRUE)
  endif()
  # Back on its route at the end, unless shot down after its run.
  if(killed EQUAL -1)
    string(REGEX MATCH "\n +${hex} He111[^\n]*" line "${final}")
    if(NOT line MATCHES "movecode 0 AUTO_FOLLOWWP")
      message(FATAL_ERROR "He 111 ${uid} is not back on its route at the end: '${line}'")
    endif()
  endif()
endforeach()
if(NOT released_any)
  message(FATAL_ERROR "no He 111 released its bombs in its run:\n${out}")
endif()

# The bombers' gunners fire back at the Hurricanes: their bursts are told as the Luftwaffe's in
# the fight's summary, as fire events of the He 111s' gun positions.
if(NOT out MATCHES "\nside Luftwaffe aircraft 6 bursts ([0-9]+) " OR CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "the He 111s' gunners fired no burst:\n${out}")
endif()

# The works: standing and undamaged at the start, damaged by the bombs at the end.
if(NOT start MATCHES "\n +2a00 target, shape 640, [^\n]*elements 0 0 0 0, standing")
  message(FATAL_ERROR "the works do not stand undamaged at the start:\n${start}")
endif()
string(REGEX MATCH "\n +2a00 target[^\n]*" works "${final}")
# The target counts as destroyed exactly when the works building, the group's one essential
# element, is hit (its damage level has changed). Whether a stick falls on the building itself is
# the draw of the followers' release waits: the leader's stick falls short of the works and the
# followers release up to five seconds after it.
if(works MATCHES "elements [1-3] ")
  if(NOT works MATCHES ", destroyed$")
    message(FATAL_ERROR "the works building is hit, but the target is not destroyed: '${works}'")
  endif()
elseif(NOT works MATCHES ", standing$")
  message(FATAL_ERROR "the works building is not hit, yet the target is destroyed: '${works}'")
endif()
# An element shown damaged at the end was struck by the bombs.
string(FIND "${out}" " element 10752 " damaged)
if(works MATCHES "elements [0-3 ]*[1-3]" AND damaged EQUAL -1)
  message(FATAL_ERROR "the works show damage that no bomb caused: '${works}'\n${out}")
endif()
