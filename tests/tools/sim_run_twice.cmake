# sim_run_twice(<out> <zarvenhold-sim arguments>...): runs zarvenhold-sim (${TOOL}) twice with
# the arguments, fails when a run fails or the two runs print different accounts, and sets <out>
# to the account.
include(${CMAKE_CURRENT_LIST_DIR}/sim_run.cmake)

function(sim_run_twice out)
  foreach(run 1 2)
    sim_run(out${run} "run ${run} of '${ARGN}'" ${ARGN})
  endforeach()
  if(NOT out1 STREQUAL out2)
    message(FATAL_ERROR "the two runs differ:\n--- run 1\n${out1}\n--- run 2\n${out2}")
  endif()
  set(${out} "${out1}" PARENT_SCOPE)
endfunction()
