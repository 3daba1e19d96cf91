# The first whole headless battle: zarvenhold-sim on quick mission 1 of the shared sample tree for
# 15,000 ticks (ten minutes), run twice with its world events and a report every 1,000 ticks.
# The two runs print the same account, event for event and digest for digest (items, movecodes,
# random, clock, transients, damage at every report). The account shows the Spitfires take off
# and join up and the fighters of both sides engage and fire; every Spitfire not shot down is
# still flying at the end or has landed and parked.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> [-DOUTCOMES=ON].
#
# With -DOUTCOMES=ON the fight's outcome is checked too: rounds hit; an aircraft goes down (it
# explodes, or levels and spirals) and crashes, lying still at the end as a wreck; a crew bails
# out and a man comes down under his chute. Over the airfield at a few hundred metres the
# Spitfires now turn on the Bf 109s, and whether anyone is brought down within the ten minutes
# is the fight's own affair: the mission runs without it.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run_twice.cmake)
sim_run_twice(out --data "${DATA}" --mission 1 --ticks 15000
              --report-every 1000 --events)

string(REGEX MATCHALL "tick [0-9]+ items [0-9a-f]+ [^\n]*" reports "${out}")
list(LENGTH reports n)
if(n LESS 15)
  message(FATAL_ERROR "expected 15 reports, got ${n}:\n${out}")
endif()
foreach(report IN LISTS reports)
  foreach(part movecodes random clock transients damage)
    if(NOT report MATCHES " ${part} [0-9a-f]+")
      message(FATAL_ERROR "a report lacks its ${part} digest: ${report}")
    endif()
  endforeach()
endforeach()

# Every step of the battle is in the event log.
set(kinds take-off join-up engage fire)
if(OUTCOMES)
  list(APPEND kinds hit kill crash bail-out parachute)
endif()
foreach(kind IN LISTS kinds)
  string(FIND "${out}" " ${kind} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no '${kind}' event in the ten minutes:\n${out}")
  endif()
endforeach()
if(OUTCOMES)
  string(REGEX MATCH "tick [0-9]+ (levelled|spiral) " down "${out}")
  string(FIND "${out}" " element " exploded)
  if(NOT down AND exploded EQUAL -1)
    message(FATAL_ERROR "no aircraft explodes or spirals down:\n${out}")
  endif()

  # A man comes down under his chute (the last field: 1).
  string(REGEX MATCH "tick [0-9]+ parachute [0-9]+ [0-9]+ 1\n" chute "${out}")
  if(NOT chute)
    message(FATAL_ERROR "nobody comes down under a chute:\n${out}")
  endif()

  # Each aircraft lost lies as a wreck at the end with its crash code.
  string(FIND "${out}" "\nend:" at)
  string(SUBSTRING "${out}" ${at} -1 final)
  string(REGEX MATCHALL "tick [0-9]+ crash [0-9]+ " crashes "${out}")
  foreach(line IN LISTS crashes)
    string(REGEX REPLACE "tick [0-9]+ crash ([0-9]+) " "\\1" uid "${line}")
    math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(REGEX MATCH "\n +${hex} [^\n]*" wreck "${final}")
    if(NOT wreck MATCHES "crash code (2[3-9]|3[0-9]|4[0-3])" AND
       NOT wreck MATCHES "speed 0, movecode (1[7-9]|2[0-2]) AUTO_CRASH")
      message(FATAL_ERROR "aircraft ${uid} crashed but shows no crash code at the end: '${wreck}'")
    endif()
  endforeach()
endif()

# The survivors: every aircraft that took off and was not shot down is still flying at the end
# (fighting or on its way), or has landed and parked.
string(FIND "${out}" "\nend:" at)
string(SUBSTRING "${out}" ${at} -1 final)
string(REGEX MATCHALL "tick [0-9]+ take-off [0-9]+" takeoffs "${out}")
foreach(line IN LISTS takeoffs)
  string(REGEX REPLACE "tick [0-9]+ take-off ([0-9]+)" "\\1" uid "${line}")
  string(FIND "${out}" " kill ${uid} " lost)
  string(FIND "${out}" " parked ${uid} " home)
  if(lost EQUAL -1 AND home EQUAL -1)
    math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(REGEX MATCH "\n +${hex} [^\n]*" state "${final}")
    if(NOT state MATCHES " [1-9][0-9]* m, [^\n]*speed [1-9]")
      message(FATAL_ERROR "aircraft ${uid} took off, was not shot down, did not park and is not "
                          "flying at the end: '${state}'\n${out}")
    endif()
  endif()
endforeach()
