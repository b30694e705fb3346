# Copies the core's sources to WORK, plants one fault there and passes only when the include check
# refuses the copy with the expected message.
#   FAULT=include: FILE (relative to the copy) gains the line `#include "HEADER"`;
#   FAULT=folder:  a new folder FILE appears, holding one header.
# Usage: cmake -DCHECK=<check_includes.cmake> -DORDER_FILE=<README> -DSOURCE_DIR=<core/src>
#              -DWORK=<folder> -DFAULT=include|folder -DFILE=... [-DHEADER=...] -DEXPECTED=<text>
#              -P expect_include_fault.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK}")
if(FAULT STREQUAL "include")
  if(NOT EXISTS "${WORK}/${FILE}")
    message(FATAL_ERROR "the sources have no ${FILE} to plant the include in")
  endif()
  file(APPEND "${WORK}/${FILE}" "#include \"${HEADER}\"\n")
elseif(FAULT STREQUAL "folder")
  file(WRITE "${WORK}/${FILE}/stray.h" "#pragma once\n")
else()
  message(FATAL_ERROR "unknown fault ${FAULT}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
expect_refused("the include check" "the sources with a planted ${FAULT} fault" "${CMAKE_COMMAND}"
               "-DORDER_FILE=${ORDER_FILE}" "-DSOURCE_DIR=${WORK}" -P "${CHECK}")
