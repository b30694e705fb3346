# The pieces of the planted-fault tests: planting a fault by replacing a text, and their end, which
# runs a check on the faulty copy and passes only when the check fails and says EXPECTED on its
# standard error; or, for a change that is no fault, only when the check passes.

# Replaces every `from` in `file` with `to`; fails when `file` holds no `from`, since the test would
# then check a copy without its fault.
function(plant_replacement file from to)
  file(READ "${file}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} holds no \"${from}\" to plant the fault in")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${file}" "${text}")
endfunction()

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

# Runs the command given after `what` and `change` (what is checked, and the planted change, for
# the messages) and fails unless it passes.
function(expect_accepted what change)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${what} refused ${change}:\n${err}")
  endif()
endfunction()
