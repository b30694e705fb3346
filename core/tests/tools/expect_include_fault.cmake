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

execute_process(COMMAND "${CMAKE_COMMAND}" "-DORDER_FILE=${ORDER_FILE}" "-DSOURCE_DIR=${WORK}"
                        -P "${CHECK}"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "the include check accepted the sources with a planted ${FAULT} fault")
endif()
string(FIND "${err}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the include check failed without saying \"${EXPECTED}\":\n${err}")
endif()
