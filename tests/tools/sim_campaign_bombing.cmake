# Runs zarvenhold-sim on the sample campaign's packages of the day with its world events, on a copy
# of the shared sample tree: the raid's He 111s fly to the point over the works (the package's
# target, named by battlefield global 3) at the raid's height, start their bombing run on the works
# (the target group 10752) and release their bombs there; none is brought down by its own doing
# (the run's waypoint once lay on the ground at the works and the bombers flew into it). Run again
# to the first release: every bomber then in its run flies level at the raid's height near the
# works.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<tree> -DWORK=<scratch folder> -DTICKS=<n>.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${WORK}/events")
file(COPY "${DATA}/" DESTINATION "${WORK}/release")
include(${CMAKE_CURRENT_LIST_DIR}/sim_run.cmake)
sim_run(out "the campaign run" --data "${WORK}/events" --campaign --ticks ${TICKS} --report-every 0
        --events)

string(REGEX MATCHALL "\ntick [0-9]+ bomb-run [0-9]+ 10752 " runs "${out}")
if(NOT runs)
  message(FATAL_ERROR "no He 111 started its run on the works:\n${out}")
endif()
set(first_release -1)
foreach(line IN LISTS runs)
  string(REGEX REPLACE "\ntick ([0-9]+) bomb-run ([0-9]+) .*" "\\1;\\2" parts "${line}")
  list(GET parts 0 began)
  list(GET parts 1 uid)
  if(out MATCHES "\ntick [0-9]+ kill ${uid} ${uid} ")
    message(FATAL_ERROR "He 111 ${uid} was brought down by its own doing in its run:\n${out}")
  endif()
  string(REGEX MATCH "\ntick ([0-9]+) fire ${uid} 3 " hit "${out}")
  if(NOT hit OR CMAKE_MATCH_1 LESS began)
    message(FATAL_ERROR "He 111 ${uid} released no bomb in its run (from tick ${began}):\n${out}")
  endif()
  if(first_release EQUAL -1 OR CMAKE_MATCH_1 LESS first_release)
    set(first_release ${CMAKE_MATCH_1})
  endif()
endforeach()

# Where the bombers are at the first release: near the works (303 km E, 395 km N; within 7 km, the
# followers still closing in their runs) at the raid's 4500 m.
sim_run(at "the run to the first release" --data "${WORK}/release" --campaign
        --ticks ${first_release} --report-every 0)
string(REGEX MATCH "\nend:.*" final "${at}")
string(REGEX MATCHALL "\n +[0-9a-f]+ He111 [^\n]*AUTO_BOMB[^\n]*" bombing "${final}")
if(NOT bombing)
  message(FATAL_ERROR "no He 111 is in its run at the first release (tick ${first_release}):\n${at}")
endif()
foreach(line IN LISTS bombing)
  if(NOT line MATCHES " at ([0-9]+)\\.[0-9] km E ([0-9]+)\\.[0-9] km N ([0-9]+) m,")
    message(FATAL_ERROR "no position in '${line}'")
  endif()
  if(CMAKE_MATCH_1 LESS 296 OR CMAKE_MATCH_1 GREATER 309 OR CMAKE_MATCH_2 LESS 388
     OR CMAKE_MATCH_2 GREATER 401 OR CMAKE_MATCH_3 LESS 4400 OR CMAKE_MATCH_3 GREATER 4600)
    message(FATAL_ERROR "a bomber is not over the works at its height at the first release: "
                        "'${line}'")
  endif()
endforeach()
