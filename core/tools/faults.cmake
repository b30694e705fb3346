# The end of every check of the build's own files: all faults found are told at once, one a line.

# Fails with `heading` and the faults, one a line, when the list variable named `list_name` holds
# any.
function(vellumark_fail_on_faults list_name heading)
  if(${list_name})
    list(JOIN ${list_name} "\n  " text)
    message(FATAL_ERROR "${heading}:\n  ${text}")
  endif()
endfunction()
