# Copies core/ and the list of what the build reads and compiles to WORK, plants one fault there
# and passes only when the list check refuses the copy with the expected message.
#   FAULT=file: a new file FILE (relative to core/) appears, named by no list;
#   FAULT=drop: the build's inputs lose everything under FILE, as when the build leaves an area
#               out.
# Usage: cmake -DCHECK=<check_lists.cmake> -DROOT=<core> -DINPUTS=<file> -DWORK=<folder>
#              -DFAULT=file|drop -DFILE=... -DEXPECTED=<text> -P expect_list_fault.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${ROOT}/" DESTINATION "${WORK}/core")
file(STRINGS "${INPUTS}" inputs)
if(FAULT STREQUAL "file")
  if(EXISTS "${WORK}/core/${FILE}")
    message(FATAL_ERROR "core/ already has a ${FILE} to plant")
  endif()
  file(WRITE "${WORK}/core/${FILE}" "// planted\n")
elseif(FAULT STREQUAL "drop")
  list(LENGTH inputs before)
  list(FILTER inputs EXCLUDE REGEX "^${FILE}")
  list(LENGTH inputs after)
  if(before EQUAL after)
    message(FATAL_ERROR "the build compiles nothing under ${FILE} to leave out")
  endif()
else()
  message(FATAL_ERROR "unknown fault ${FAULT}")
endif()
list(JOIN inputs "\n" text)
file(WRITE "${WORK}/build_inputs.txt" "${text}\n")

include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
expect_refused("the list check" "core/ with a planted ${FAULT} fault (${FILE})" "${CMAKE_COMMAND}"
               "-DROOT=${WORK}/core" "-DINPUTS=${WORK}/build_inputs.txt" -P "${CHECK}")
