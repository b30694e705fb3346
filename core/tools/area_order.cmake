# The areas of core/src in their include order, written once: in the README's numbered list of
# areas ("  1. `base/`: ..."). The build reads it to know which areas' source lists to take, and
# the include check (check_includes.cmake) to know which area may include which.

# Sets `out` to the areas of `readme` in their order; fails when the file holds no such list.
function(vellumark_read_area_order readme out)
  file(STRINGS "${readme}" listed REGEX "^ +[0-9]+\\. `[a-z_]+/`")
  set(order "")
  foreach(line IN LISTS listed)
    string(REGEX REPLACE "^ +[0-9]+\\. `([a-z_]+)/`.*" "\\1" area "${line}")
    list(APPEND order "${area}")
  endforeach()
  if(NOT order)
    message(FATAL_ERROR "${readme} holds no include order (a numbered list of `area/` names)")
  endif()
  set(${out} "${order}" PARENT_SCOPE)
endfunction()
