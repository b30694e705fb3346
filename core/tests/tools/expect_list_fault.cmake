# Copies core/ and the list of what the build compiles to WORK, plants one fault there and passes
# only when the list check refuses the copy with the expected message.
#   FAULT=file: a new file FILE (relative to core/) appears, named by no list;
#   FAULT=drop: the compiled list loses every source under FILE, as when the build leaves an area
#               out.
# Usage: cmake -DCHECK=<check_lists.cmake> -DROOT=<core> -DCOMPILED=<file> -DWORK=<folder>
#              -DFAULT=file|drop -DFILE=... -DEXPECTED=<text> -P expect_list_fault.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${ROOT}/" DESTINATION "${WORK}/core")
file(STRINGS "${COMPILED}" compiled)
if(FAULT STREQUAL "file")
  if(EXISTS "${WORK}/core/${FILE}")
    message(FATAL_ERROR "core/ already has a ${FILE} to plant")
  endif()
  file(WRITE "${WORK}/core/${FILE}" "// planted\n")
elseif(FAULT STREQUAL "drop")
  list(LENGTH compiled before)
  list(FILTER compiled EXCLUDE REGEX "^${FILE}")
  list(LENGTH compiled after)
  if(before EQUAL after)
    message(FATAL_ERROR "the build compiles nothing under ${FILE} to leave out")
  endif()
else()
  message(FATAL_ERROR "unknown fault ${FAULT}")
endif()
list(JOIN compiled "\n" text)
file(WRITE "${WORK}/compiled_sources.txt" "${text}\n")

include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
expect_refused("the list check" "core/ with a planted ${FAULT} fault (${FILE})" "${CMAKE_COMMAND}"
               "-DROOT=${WORK}/core" "-DCOMPILED=${WORK}/compiled_sources.txt" -P "${CHECK}")
