# Runs zarvenhold-sim on quick mission 2 of the shared sample tree with its world events and
# checks the raid: every He 111 starts its bombing run on the works (the target group 10752),
# the bombers release their bombs over it, every one of them ends its run and goes back to its
# route (AUTO_FOLLOWWP at the end), and the works, standing at the start, show damage at the end
# and count as destroyed when their building is hit.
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

string(REGEX MATCHALL "tick [0-9]+ bomb-run [0-9]+ 10752 " runs "${out}")
list(LENGTH runs n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "expected the six He 111s to start their run on the works, got ${n}:\n${out}")
endif()
foreach(line IN LISTS runs)
  string(REGEX REPLACE "tick ([0-9]+) bomb-run ([0-9]+) .*" "\\1;\\2" fields "${line}")
  list(GET fields 0 began)
  list(GET fields 1 uid)
  # Bombs away (the bomb bay's slot), then the end of the run, after its start.
  string(REGEX MATCH "tick ([0-9]+) fire ${uid} 3 " hit "${out}")
  if(NOT hit OR CMAKE_MATCH_1 LESS began)
    message(FATAL_ERROR "He 111 ${uid} released no bombs in its run (from tick ${began}):\n${out}")
  endif()
  set(released ${CMAKE_MATCH_1})
  string(REGEX MATCH "tick ([0-9]+) run-over ${uid} 10752 " hit "${out}")
  if(NOT hit OR CMAKE_MATCH_1 LESS released)
    message(FATAL_ERROR "He 111 ${uid} never ended its run after its bombs:\n${out}")
  endif()
  math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(REGEX MATCH "\n +${hex} He111[^\n]*" line "${final}")
  if(NOT line MATCHES "movecode 0 AUTO_FOLLOWWP")
    message(FATAL_ERROR "He 111 ${uid} is not back on its route at the end: '${line}'")
  endif()
endforeach()

# The works: standing and undamaged at the start, damaged by the bombs at the end.
if(NOT start MATCHES "\n +2a00 target, shape 640, [^\n]*elements 0 0 0 0, standing")
  message(FATAL_ERROR "the works do not stand undamaged at the start:\n${start}")
endif()
string(REGEX MATCH "\n +2a00 target[^\n]*" works "${final}")
if(NOT works MATCHES "elements [0-3 ]*[1-3]")
  message(FATAL_ERROR "the works show no damage at the end: '${works}'\n${out}")
endif()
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
string(FIND "${out}" " element 10752 " damaged)
if(damaged EQUAL -1)
  message(FATAL_ERROR "no element of the works was damaged:\n${out}")
endif()
