# Runs zarvenhold-sim on a quick mission of the shared sample tree with its world events and
# checks that no dead aircraft hangs in the air:
#   - no account (at the start and at the end) shows an aircraft standing still (speed 0) above
#     the ground; the sample landscape lies at sea level, so every aircraft on the ground (parked,
#     waiting or a wreck) is within a few metres of 0 m;
#   - at least one aircraft is shot down, and every aircraft shot down (a kill names it) lies at
#     the end as a wreck on the ground;
#   - every aircraft whose death sequence took it to the ground (a crash event with contact kind
#     5 after its kill) blew up, in the air or where it struck (an explode event between its kill
#     and the end), unless its crew had bailed out of it.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DMISSION=<n> -DTICKS=<n>.
execute_process(COMMAND "${TOOL}" --data "${DATA}" --mission ${MISSION} --ticks ${TICKS}
                        --report-every 0 --events
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mission ${MISSION} failed (${rc}):\n${out}\n${err}")
endif()

string(FIND "${out}" "\nstart:\n" at_start)
string(FIND "${out}" "\nend:\n" at_end)
if(at_start EQUAL -1 OR at_end EQUAL -1)
  message(FATAL_ERROR "no start or end account:\n${out}")
endif()
string(SUBSTRING "${out}" ${at_end} -1 final)

# The aircraft lines of every account, with their height and speed.
set(ground_height 5)
string(REGEX MATCHALL "\n  [0-9a-f]+ [^\n]* km N [0-9-]+ m, heading +[0-9]+, speed [0-9-]+, [^\n]*"
       lines "${out}")
list(LENGTH lines n)
if(n LESS 2)
  message(FATAL_ERROR "no aircraft in the accounts:\n${out}")
endif()
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".* km N ([0-9-]+) m, heading +[0-9]+, speed ([0-9-]+),.*" "\\1;\\2" hv
         "${line}")
  list(GET hv 0 height)
  list(GET hv 1 speed)
  if(speed EQUAL 0 AND height GREATER ground_height)
    message(FATAL_ERROR "an aircraft stands still in the air:${line}\n${out}")
  endif()
endforeach()

# Every aircraft shot down.
string(REGEX MATCHALL "tick [0-9]+ kill [0-9]+ " kills "${out}")
list(LENGTH kills n)
if(n EQUAL 0)
  message(FATAL_ERROR "no aircraft was shot down in mission ${MISSION}:\n${out}")
endif()
set(fell 0)
foreach(kill IN LISTS kills)
  string(REGEX REPLACE "tick ([0-9]+) kill ([0-9]+) " "\\1;\\2" parts "${kill}")
  list(GET parts 0 killed)
  list(GET parts 1 uid)
  math(EXPR hex "${uid}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(REGEX MATCH "\n +${hex} [^\n]*" wreck "${final}")
  if(NOT wreck MATCHES " km N [0-5] m, heading +[0-9]+, speed 0, ")
    message(FATAL_ERROR "aircraft ${uid} (${hex}) was shot down at tick ${killed} but does not lie "
                        "on the ground at the end:${wreck}\n${out}")
  endif()
  # Its death sequence took it down: it blew up, unless it was abandoned.
  string(REGEX MATCH "tick ([0-9]+) crash ${uid} 5 " crash "${out}")
  if(NOT crash OR CMAKE_MATCH_1 LESS killed)
    continue()
  endif()
  math(EXPR fell "${fell} + 1")
  if(out MATCHES "tick [0-9]+ bail-out ${uid} ")
    continue()
  endif()
  string(REGEX MATCHALL "tick [0-9]+ explode ${uid} " explosions "${out}")
  set(blew FALSE)
  foreach(e IN LISTS explosions)
    string(REGEX REPLACE "tick ([0-9]+) .*" "\\1" t "${e}")
    if(t GREATER_EQUAL killed)
      set(blew TRUE)
    endif()
  endforeach()
  if(NOT blew)
    message(FATAL_ERROR "aircraft ${uid} (${hex}) went down at tick ${killed} and reached the "
                        "ground, but neither blew up nor burnt:\n${out}")
  endif()
endforeach()
if(fell EQUAL 0)
  message(FATAL_ERROR "no aircraft shot down came down by its death sequence:\n${out}")
endif()
