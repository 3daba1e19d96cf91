# Writes the shared sample data tree for a test run: the folder is emptied first, so that no file
# of an older generator stays behind. Called by ctest with -DTOOL=<zarvenhold-mkdata> -DOUT=<folder>.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zarvenhold-mkdata ${OUT} failed: ${rc}")
endif()
