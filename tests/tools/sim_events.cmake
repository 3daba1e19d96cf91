# Runs zarvenhold-sim on quick mission 1 of the shared sample tree with its world events and
# checks the account of the RAF flight that starts on the ground at Northfold: every aircraft of
# it starts its engines, rolls, takes off, joins up and flies its route, then circles, lands,
# taxis and parks, each in that order, unless it is shot down on the way (then it must go down
# within 64 ticks of a hit, crash and lie as a wreck with its crash code and movecode);
# at least one comes home; the flight rolls one aircraft after another. On the
# airfield the two lorries (10496, 10497) drive their route, the first stopping at its end, and the
# man (15424) walks to his waypoint and stops there. The four Bf 109s start in the air closing on
# the last Spitfire (4865) and every one of them engages it and one fires. Called by
# ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DTICKS=<n> [-DOUTCOMES=ON]. With
# -DOUTCOMES=ON their rounds must also hit and damage it.
execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission 1 --ticks ${TICKS} --report-every 0
                        --events
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mission 1 failed (${rc}):\n${out}\n${err}")
endif()

# The RAF flight: the aircraft that take off.
string(REGEX MATCHALL "tick [0-9]+ take-off [0-9]+" takeoffs "${out}")
list(LENGTH takeoffs n)
if(n LESS 3)
  message(FATAL_ERROR "expected the three Spitfires to take off, got:\n${out}")
endif()

set(phases engines rolling take-off climb-out join-up on-route circuit approach final landing
           taxi parked)
set(rolls "")
set(landed 0)
# Phases that an aircraft shot down later must still have shown.
set(before_loss engines rolling take-off)
foreach(line IN LISTS takeoffs)
  string(REGEX REPLACE "tick [0-9]+ take-off ([0-9]+)" "\\1" uid "${line}")
  # An aircraft shot down on the way is followed up to its loss, and must then come down.
  set(killed -1)
  string(REGEX MATCH "tick ([0-9]+) kill ${uid} " hit "${out}")
  if(hit)
    set(killed ${CMAKE_MATCH_1})
    string(REGEX MATCH "tick ([0-9]+) crash ${uid} " hit "${out}")
    if(NOT hit OR CMAKE_MATCH_1 LESS killed)
      message(FATAL_ERROR "aircraft ${uid} was shot down at tick ${killed} but never crashed:\n${out}")
    endif()
    # The damage rules look at a hit aircraft every 64 model steps: a hit struck it within the
    # 64 ticks before its loss.
    math(EXPR since "${killed} - 64")
    set(recent FALSE)
    string(REGEX MATCHALL "tick [0-9]+ hit ${uid} " hits "${out}")
    foreach(h IN LISTS hits)
      string(REGEX REPLACE "tick ([0-9]+) .*" "\\1" t "${h}")
      if(t GREATER_EQUAL since AND t LESS_EQUAL killed)
        set(recent TRUE)
      endif()
    endforeach()
    if(NOT recent)
      message(FATAL_ERROR "aircraft ${uid} went down at tick ${killed} with no hit in the 64 ticks "
                          "before:\n${out}")
    endif()
    # Its wreck lies still at the end with the crash code of a dead aircraft come down on land
    # (25) and no pilot (movecode 1).
    math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(FIND "${out}" "\nend:" at)
    string(SUBSTRING "${out}" ${at} -1 final)
    string(REGEX MATCH "\n +${hex} [^\n]*" wreck "${final}")
    if(NOT wreck MATCHES "speed 0, movecode 1 AUTO_NOPPILOT" OR NOT wreck MATCHES "crash code 25")
      message(FATAL_ERROR "aircraft ${uid} (${hex}) does not lie as a wreck with crash code 25 and "
                          "movecode 1 at the end: '${wreck}'")
    endif()
  endif()
  set(last -1)
  foreach(phase IN LISTS phases)
    string(REGEX MATCH "tick ([0-9]+) ${phase} ${uid} " hit "${out}")
    set(tick ${CMAKE_MATCH_1})
    list(FIND before_loss ${phase} early)
    if(NOT hit AND killed GREATER -1 AND early EQUAL -1)
      break()
    endif()
    if(NOT hit)
      message(FATAL_ERROR "aircraft ${uid} has no ${phase} event:\n${out}")
    endif()
    if(tick LESS last)
      message(FATAL_ERROR "aircraft ${uid}: ${phase} at tick ${tick} comes before the step "
                          "before it (tick ${last}):\n${out}")
    endif()
    if(killed GREATER -1 AND tick GREATER killed)
      message(FATAL_ERROR "aircraft ${uid}: ${phase} at tick ${tick} after its loss:\n${out}")
    endif()
    set(last ${tick})
    if(phase STREQUAL "rolling")
      list(APPEND rolls ${tick})
    endif()
    if(phase STREQUAL "parked")
      math(EXPR landed "${landed} + 1")
    endif()
  endforeach()
endforeach()
if(landed LESS 1)
  message(FATAL_ERROR "expected a Spitfire to land and park, got none:\n${out}")
endif()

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
string(REGEX MATCHALL "tick [0-9]+ engage [0-9]+ 4865 " engagements "${out}")
list(LENGTH engagements n)
if(n LESS 4)
  message(FATAL_ERROR "expected the four Bf 109s to engage Spitfire 4865:\n${out}")
endif()

# They fire, and their rounds hit the Spitfire (a hit names the item hit, then the aircraft whose
# rounds struck it), whose damage then shows in the account.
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
  message(FATAL_ERROR "no Bf 109 fired:\n${out}")
endif()
if(OUTCOMES)
  if(NOT struck)
    message(FATAL_ERROR "no Bf 109 round hit Spitfire 4865:\n${out}")
  endif()
  string(REGEX MATCH "\n +1301 Spitfire1A[^\n]*damage [1-9]" damaged "${out}")
  if(NOT damaged)
    message(FATAL_ERROR "Spitfire 4865 shows no damage at the end:\n${out}")
  endif()
endif()
