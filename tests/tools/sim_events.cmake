# Runs zarvenhold-sim on quick mission 1 of the shared sample tree with its world events and
# checks the account of the RAF flight that starts on the ground at Northfold while four Bf 109s
# come in over the airfield: each Spitfire starts its engines once, rolls, takes off and climbs
# out, each in that order, the flight rolling one aircraft after another; then it joins up or is
# drawn into the fight. One that lands flies the whole circuit down to its parking place, in
# order. One shot down was hit before it went down (or flew into the ground) and lies
# still at the end: a wreck on the ground, or blown up where it was hit. On the airfield the two
# lorries (10496, 10497) drive their route, the first stopping at its end, and the man (15424)
# walks to his waypoint and stops there. The four Bf 109s start in the air closing in; each
# engages a Spitfire, the last one (4865) among them, and one of those fires at it. Called by
# ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n> [-DOUTCOMES=ON]. With
# -DOUTCOMES=ON their rounds must also hit and damage it.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run.cmake)
sim_run(out "mission 1" --data "${DATA}" --mission 1 --ticks ${TICKS} --report-every 0 --events)

# The RAF flight: the aircraft that take off.
string(REGEX MATCHALL "tick [0-9]+ take-off [0-9]+" takeoffs "${out}")
list(LENGTH takeoffs n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "expected the three Spitfires to take off once each, got:\n${out}")
endif()
string(FIND "${out}" "\nend:" at)
string(SUBSTRING "${out}" ${at} -1 final)

# The take-off, every step in order; then, unless the aircraft is drawn into the fight first,
# the join-up. An aircraft that lands flies the whole landing, each step in order.
set(takeoff_phases engines rolling take-off climb-out)
set(landing_phases circuit approach final landing taxi parked)
set(rolls "")
foreach(line IN LISTS takeoffs)
  string(REGEX REPLACE "tick [0-9]+ take-off ([0-9]+)" "\\1" uid "${line}")
  # The engines start once: a take-off that starts again is an aircraft put back on its
  # engine start (in the air, where it hangs with no speed).
  string(REGEX MATCHALL "tick [0-9]+ engines ${uid} " starts "${out}")
  list(LENGTH starts n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "aircraft ${uid} started its engines ${n} times:\n${out}")
  endif()
  # An aircraft shot down on the way is followed up to its loss, and must then come down.
  set(killed -1)
  string(REGEX MATCH "tick ([0-9]+) kill ${uid} " hit "${out}")
  if(hit)
    set(killed ${CMAKE_MATCH_1})
    # Only damage brings an aircraft down: a hit struck it before its loss (or it flew into the
    # ground). The damage rules may take it down long after the hit (a failing engine, a fire).
    set(recent FALSE)
    string(REGEX MATCHALL "tick [0-9]+ (hit ${uid}|crash ${uid}) " hits "${out}")
    foreach(h IN LISTS hits)
      string(REGEX REPLACE "tick ([0-9]+) .*" "\\1" t "${h}")
      if(t LESS_EQUAL killed)
        set(recent TRUE)
      endif()
    endforeach()
    if(NOT recent)
      message(FATAL_ERROR "aircraft ${uid} went down at tick ${killed} with no hit before:\n${out}")
    endif()
    # At the end it lies still on the ground as a wreck: one blown up in the air came down by its
    # death sequence too, none is left standing in the air where it was hit.
    math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(REGEX MATCH "\n +${hex} [^\n]*" wreck "${final}")
    set(still_wreck " [0-9] m, [^\n]*speed 0, movecode (1 AUTO_NOPPILOT|1[7-9] AUTO_CRASH|2[0-2] AUTO_CRASH|29 AUTO_HITWATER)")
    if(NOT wreck MATCHES "${still_wreck}")
      message(FATAL_ERROR "aircraft ${uid} (${hex}) was shot down at tick ${killed} but does not "
                          "lie as a wreck on the ground at the end: '${wreck}'\n${out}")
    endif()
  endif()
  set(last -1)
  foreach(phase IN LISTS takeoff_phases)
    string(REGEX MATCH "tick ([0-9]+) ${phase} ${uid} " hit "${out}")
    if(NOT hit)
      message(FATAL_ERROR "aircraft ${uid} has no ${phase} event:\n${out}")
    endif()
    set(tick ${CMAKE_MATCH_1})
    if(tick LESS last)
      message(FATAL_ERROR "aircraft ${uid}: ${phase} at tick ${tick} comes before the step "
                          "before it (tick ${last}):\n${out}")
    endif()
    set(last ${tick})
    if(phase STREQUAL "rolling")
      list(APPEND rolls ${tick})
    endif()
  endforeach()
  string(REGEX MATCH "tick ([0-9]+) join-up ${uid} " joined "${out}")
  string(REGEX MATCH "tick ([0-9]+) (engage ${uid}|kill ${uid}) " fought "${out}")
  if(NOT joined AND NOT fought)
    message(FATAL_ERROR "aircraft ${uid} neither joined up nor fought after its climb-out:\n${out}")
  endif()
  string(REGEX MATCH "tick ([0-9]+) landing ${uid} " landed "${out}")
  if(landed)
    foreach(phase IN LISTS landing_phases)
      string(REGEX MATCH "tick ([0-9]+) ${phase} ${uid} " hit "${out}")
      if(NOT hit OR CMAKE_MATCH_1 LESS last)
        message(FATAL_ERROR "aircraft ${uid} landed without its ${phase} step in order:\n${out}")
      endif()
      set(last ${CMAKE_MATCH_1})
    endforeach()
  endif()
endforeach()

# One after another: no two aircraft start their run in the same tick.
list(LENGTH rolls all)
list(REMOVE_DUPLICATES rolls)
list(LENGTH rolls distinct)
if(NOT all EQUAL distinct)
  message(FATAL_ERROR "two aircraft rolled at once:\n${out}")
endif()

# The airfield's lorries pass their first waypoint (UID 305), the leader then stops at the last;
# the man walks to his only waypoint and stops.
foreach(expect IN ITEMS "waypoint 10496 305 " "waypoint 10497 305 " "stopped 10496 "
                       "stopped 15424 ")
  string(FIND "${out}" "${expect}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no '${expect}' event:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "waypoint 10496 305 " passed)
string(FIND "${out}" "stopped 10496 " stopped)
if(stopped LESS passed)
  message(FATAL_ERROR "the first lorry stopped before passing its first waypoint:\n${out}")
endif()

# The Bf 109s: closing at the start (the account before the first event), then each engages the
# last Spitfire.
string(FIND "${out}" "\ntick " first)
string(SUBSTRING "${out}" 0 ${first} start)
string(REGEX MATCHALL "Bf109E4 +Luftwaffe [^\n]*movecode 32 AUTO_PRECOMBAT" closing "${start}")
list(LENGTH closing n)
if(NOT n EQUAL 4)
  message(FATAL_ERROR "expected the four Bf 109s closing at the start, got:\n${out}")
endif()
# Each of them engages a Spitfire, the last one (4865) among them; they fire, and with outcomes
# their rounds hit it (a hit names the item hit, then the aircraft whose rounds struck it), and
# its damage shows in the account.
string(REGEX MATCHALL "\n +[0-9a-f]+ Bf109E4 " hunters "${start}")
foreach(line IN LISTS hunters)
  string(REGEX REPLACE "\n +([0-9a-f]+) Bf109E4 " "\\1" hex "${line}")
  math(EXPR uid "0x${hex}")
  string(REGEX MATCH "tick [0-9]+ engage ${uid} (4864|4865|4880) " hit "${out}")
  if(NOT hit)
    message(FATAL_ERROR "Bf 109 ${uid} engaged no Spitfire:\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "tick [0-9]+ engage [0-9]+ 4865 " engagements "${out}")
if(NOT engagements)
  message(FATAL_ERROR "no Bf 109 engaged Spitfire 4865:\n${out}")
endif()
set(attackers "")
foreach(line IN LISTS engagements)
  string(REGEX REPLACE "tick [0-9]+ engage ([0-9]+) 4865 " "\\1" uid "${line}")
  list(APPEND attackers ${uid})
endforeach()
set(fired FALSE)
set(struck FALSE)
foreach(uid IN LISTS attackers)
  string(FIND "${out}" " fire ${uid} " at)
  if(NOT at EQUAL -1)
    set(fired TRUE)
  endif()
  string(FIND "${out}" " hit 4865 ${uid} " at)
  if(NOT at EQUAL -1)
    set(struck TRUE)
  endif()
endforeach()
if(NOT fired)
  message(FATAL_ERROR "no Bf 109 that engaged Spitfire 4865 fired:\n${out}")
endif()
if(OUTCOMES)
  if(NOT struck)
    message(FATAL_ERROR "no Bf 109 round hit Spitfire 4865:\n${out}")
  endif()
  string(REGEX MATCH "\n +1301 Spitfire1A[^\n]*damage [1-9]" damaged "${final}")
  if(NOT damaged)
    message(FATAL_ERROR "Spitfire 4865 shows no damage at the end:\n${out}")
  endif()
endif()
