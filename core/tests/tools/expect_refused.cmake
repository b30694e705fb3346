# The end of every planted-fault test: runs a check on the faulty copy and passes only when the
# check fails and says EXPECTED on its standard error.

# Runs the command given after `what` and `fault` (what is checked, and the planted fault, for the
# messages) and fails unless it fails with EXPECTED in its standard error.
function(expect_refused what fault)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code ERROR_VARIABLE err)
  if(code EQUAL 0)
    message(FATAL_ERROR "${what} accepted ${fault}")
  endif()
  string(FIND "${err}" "${EXPECTED}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} failed without saying \"${EXPECTED}\":\n${err}")
  endif()
endfunction()
