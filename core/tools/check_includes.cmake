# Checks that the areas of the core include each other only downwards: a file under
# SOURCE_DIR/<area>/ may include headers of its own area and of the areas listed before it in the
# include order, never of one listed after it. The order is read from ORDER_FILE (the README),
# from its numbered list of areas (area_order.cmake), so that it is written down once. Every
# folder under SOURCE_DIR must be in the list and every listed area must exist; files directly
# under SOURCE_DIR (the program's entry) may include any area.
# Usage: cmake -DORDER_FILE=<README> -DSOURCE_DIR=<core/src> -P check_includes.cmake
cmake_policy(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/area_order.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/checks.cmake")
vellumark_read_area_order("${ORDER_FILE}" order)

set(faults "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT entry IN_LIST order)
    list(APPEND faults "the folder ${entry}/ is not in the include order of ${ORDER_FILE}")
  endif()
endforeach()
foreach(area IN LISTS order)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${area}")
    list(APPEND faults "the include order names ${area}/, which is not a folder of ${SOURCE_DIR}")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h.in")
list(SORT files)
foreach(file IN LISTS files)
  string(FIND "${file}" "/" slash)
  if(slash EQUAL -1)
    continue()  # the program's entry stands above every area
  endif()
  string(SUBSTRING "${file}" 0 ${slash} area)
  list(FIND order "${area}" rank)
  if(rank EQUAL -1)
    continue()  # reported above as a folder outside the order
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(FIND "${header}" "/" cut)
    if(cut EQUAL -1)
      continue()  # a header of the same folder or a system one
    endif()
    string(SUBSTRING "${header}" 0 ${cut} other)
    list(FIND order "${other}" other_rank)
    if(other_rank GREATER rank)
      list(APPEND faults
           "${file} includes \"${header}\", but ${other}/ comes after ${area}/ in the include order")
    endif()
  endforeach()
endforeach()

vellumark_fail_on_faults(faults "includes against the order of ${ORDER_FILE}")
