# Quick mission 3 of the shared sample tree: four Spitfires and four Bf 109s that start in the air
# on routes meeting over the Channel. zarvenhold-sim runs it twice for TICKS ticks with its world
# events and a report every 1,000 ticks; the two runs print the same account, event for event and
# digest for digest. The account shows:
#   - at the start, the eight aircraft in the air at fighting height (3,000 m and up) on their
#     routes (movecode 0), four on each side;
#   - the meeting: each side engages the other, the first engagement within the first minute
#     (1,500 ticks of 4 cs), each side fires, and a round hits an aircraft of the other side;
#   - at the end the fight is over: every aircraft dead, bailed out or back on its route. An
#     aircraft shot down (a kill names it) or bailed out lies in a death or crash movecode, every
#     other one flies its route (route, landing, taxi or parked).
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n>.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run_twice.cmake)
sim_run_twice(out --data "${DATA}" --mission 3 --ticks ${TICKS}
              --report-every 1000 --events)
string(REGEX MATCHALL "tick [0-9]+ items [0-9a-f]+ [^\n]*" reports "${out}")
list(LENGTH reports n)
math(EXPR expected "${TICKS} / 1000")
if(n LESS expected)
  message(FATAL_ERROR "expected ${expected} reports, got ${n}:\n${out}")
endif()
if(NOT out MATCHES "\ndigest [0-9a-f]+\n")
  message(FATAL_ERROR "no final digest:\n${out}")
endif()

# The account before the first event and the one at the end.
string(FIND "${out}" "\nstart:\n" at_start)
string(FIND "${out}" "\nend:\n" at_end)
if(at_start EQUAL -1 OR at_end EQUAL -1)
  message(FATAL_ERROR "no start or end account:\n${out}")
endif()
string(SUBSTRING "${out}" ${at_start} -1 start)
string(FIND "${start}" "\ntick " first)
string(SUBSTRING "${start}" 0 ${first} start)
string(SUBSTRING "${out}" ${at_end} -1 final)
string(FIND "${final}" "\ntick " last)
string(SUBSTRING "${final}" 0 ${last} final)

# The aircraft and their sides, by decimal UID (events name aircraft by it).
string(REGEX MATCHALL "\n  [0-9a-f]+ (Spitfire1A|Bf109E4) [^\n]*" aircraft "${start}")
set(raf "")
set(lw "")
foreach(line IN LISTS aircraft)
  string(REGEX REPLACE "^\n  ([0-9a-f]+) .*" "\\1" hex "${line}")
  math(EXPR uid "0x${hex}")
  if(line MATCHES " Spitfire1A +RAF ")
    list(APPEND raf ${uid})
  elseif(line MATCHES " Bf109E4 +Luftwaffe ")
    list(APPEND lw ${uid})
  endif()
  if(NOT line MATCHES " movecode 0 AUTO_FOLLOWWP ")
    message(FATAL_ERROR "an aircraft does not start on its route: '${line}'")
  endif()
  string(REGEX REPLACE ".* km N ([0-9]+) m,.*" "\\1" height "${line}")
  if(height LESS 3000)
    message(FATAL_ERROR "an aircraft starts below fighting height: '${line}'")
  endif()
endforeach()
list(LENGTH raf nraf)
list(LENGTH lw nlw)
if(NOT nraf EQUAL 4 OR NOT nlw EQUAL 4)
  message(FATAL_ERROR "expected four Spitfires and four Bf 109s, got ${nraf} and ${nlw}:\n${start}")
endif()

# True in ${result} when an event "tick T <kind> A B" names an aircraft of side `from` first and
# one of side `to` second (before tick `before` when it is not 0); ${result}_tick is the first T.
function(side_event result kind from to before)
  set(found FALSE)
  set(when -1)
  string(REGEX MATCHALL "tick [0-9]+ ${kind} [0-9]+ [0-9]+ " events "${out}")
  foreach(e IN LISTS events)
    string(REGEX REPLACE "tick ([0-9]+) ${kind} ([0-9]+) ([0-9]+) " "\\1;\\2;\\3" parts "${e}")
    list(GET parts 0 t)
    list(GET parts 1 a)
    list(GET parts 2 b)
    if(before GREATER 0 AND t GREATER_EQUAL before)
      continue()
    endif()
    list(FIND ${from} ${a} ia)
    list(FIND ${to} ${b} ib)
    if(NOT ia EQUAL -1 AND NOT ib EQUAL -1)
      set(found TRUE)
      set(when ${t})
      break()
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
  set(${result}_tick ${when} PARENT_SCOPE)
endfunction()

# The meeting: each side engages the other, the first within the first minute.
side_event(raf_engages engage raf lw 0)
side_event(lw_engages engage lw raf 0)
if(NOT raf_engages OR NOT lw_engages)
  message(FATAL_ERROR "both sides must engage (RAF ${raf_engages}, Luftwaffe ${lw_engages}):\n${out}")
endif()
set(first_engage ${raf_engages_tick})
if(lw_engages_tick LESS first_engage)
  set(first_engage ${lw_engages_tick})
endif()
if(first_engage GREATER_EQUAL 1500)
  message(FATAL_ERROR "the first engagement comes at tick ${first_engage}, after the first minute:\n${out}")
endif()

# Both sides fire (a fire event names the aircraft first), and a round of one hits the other (a hit
# names the aircraft hit, then the one whose round struck it).
foreach(side raf lw)
  set(fired FALSE)
  foreach(uid IN LISTS ${side})
    string(FIND "${out}" " fire ${uid} " at)
    if(NOT at EQUAL -1)
      set(fired TRUE)
    endif()
  endforeach()
  if(NOT fired)
    message(FATAL_ERROR "no aircraft of side ${side} fired:\n${out}")
  endif()
endforeach()
side_event(raf_hit hit raf lw 0)
side_event(lw_hit hit lw raf 0)
if(NOT raf_hit AND NOT lw_hit)
  message(FATAL_ERROR "no round hit an aircraft of the other side:\n${out}")
endif()

# The end: every aircraft dead, bailed out or back on its route. The fight sinks from fighting
# height toward the ground and, with the player's stand-in among the Bf 109s that can be hit and
# the squadrons' pilots of mixed skills, lasts some 35 minutes (to about tick 52,500) before the
# last Spitfire goes down and the Bf 109s fly on; low over the Channel and the coast the aircraft
# fly over the landscape's ground.
set(dead_codes "1 AUTO_NOPPILOT|8 AUTO_SPIRAL2GROUND|10 AUTO_DEATHSEQUENCE|11 AUTO_DEATHGLIDE|")
string(APPEND dead_codes "17 AUTO_CRASHSKID|18 AUTO_CRASHROLL|19 AUTO_CRASHONEWHEEL|")
string(APPEND dead_codes "20 AUTO_CRASHNOSE|21 AUTO_CRASHFLIP|22 AUTO_CRASHTUMBLE|29 AUTO_HITWATER")
set(route_codes "0 AUTO_FOLLOWWP|2 AUTO_WAIT4TIME|3 AUTO_TAXI|7 AUTO_FOLLOWTHELEADER|33 AUTO_LANDING")
set(on_route 0)
set(down 0)
foreach(uid IN LISTS raf lw)
  math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(REGEX MATCH "\n +${hex} [^\n]*" line "${final}")
  if(NOT line)
    message(FATAL_ERROR "aircraft ${uid} (${hex}) is missing from the end account:\n${final}")
  endif()
  string(REGEX MATCH "tick [0-9]+ (kill|bail-out) ${uid} " lost "${out}")
  if(lost)
    if(NOT line MATCHES "movecode (${dead_codes}) ")
      message(FATAL_ERROR "aircraft ${uid} was lost ('${lost}') but is not down at the end: '${line}'")
    endif()
    math(EXPR down "${down} + 1")
  elseif(line MATCHES "movecode (${dead_codes}) ")
    math(EXPR down "${down} + 1")
  elseif(line MATCHES "movecode (${route_codes}) ")
    math(EXPR on_route "${on_route} + 1")
  else()
    message(FATAL_ERROR "aircraft ${uid} is neither down nor back on its route at the end: "
                        "'${line}'\n${out}")
  endif()
endforeach()
# The fight was decided by the guns: somebody went down.
if(down EQUAL 0)
  message(FATAL_ERROR "the fight ended with nobody down:\n${out}")
endif()
message(STATUS "mission 3: first engagement at tick ${first_engage}; at the end ${down} down, "
               "${on_route} on their routes")
