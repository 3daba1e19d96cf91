# sim_run(<out> <what> <zarvenhold-sim arguments>...): runs zarvenhold-sim (${TOOL}) with the
# arguments, fails with "<what> failed" and both outputs when the run fails, and sets <out> to
# the account it printed.
function(sim_run out what)
  execute_process(COMMAND "${TOOL}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE account ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${account}\n${err}")
  endif()
  set(${out} "${account}" PARENT_SCOPE)
endfunction()
