# The shared pieces of the build's checks of its own files: reading the names a file lists, and
# telling all faults found at once.

# Sets `out` to the first capture of `pattern` on every line of `file` that it matches, in order.
function(vellumark_read_captures file pattern out)
  file(STRINGS "${file}" lines REGEX "${pattern}")
  set(captures "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${pattern}" matched "${line}")
    list(APPEND captures "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${captures}" PARENT_SCOPE)
endfunction()

# Fails with `heading` and the faults, one a line, when the list variable named `list_name` holds
# any.
function(vellumark_fail_on_faults list_name heading)
  if(${list_name})
    list(JOIN ${list_name} "\n  " text)
    message(FATAL_ERROR "${heading}:\n  ${text}")
  endif()
endfunction()
