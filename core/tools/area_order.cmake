# The areas of core/src in their include order, written once: in the README's numbered list of
# areas ("  1. `base/`: ..."). The build reads it to know which areas' source lists to take, and
# the include check (check_includes.cmake) to know which area may include which.
include("${CMAKE_CURRENT_LIST_DIR}/checks.cmake")

# Sets `out` to the areas of `readme` in their order; fails when the file holds no such list.
function(vellumark_read_area_order readme out)
  vellumark_read_captures("${readme}" "^ +[0-9]+\\. `([a-z_]+)/`" order)
  if(NOT order)
    message(FATAL_ERROR "${readme} holds no include order (a numbered list of `area/` names)")
  endif()
  set(${out} "${order}" PARENT_SCOPE)
endfunction()
