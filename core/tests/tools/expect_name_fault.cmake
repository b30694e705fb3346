# Copies core/ to WORK, plants the texts of the fixture PLANTED at the ends of two of its sources,
# FIRST and SECOND (relative to core/), and runs the check of names on the copy, with the build's
# lists of what each target compiles (TARGETS, and FUZZ_TARGETS when given).
#   The fixture's text before a line "==== second source" goes to FIRST, the rest to SECOND; a
#   fixture without that line goes to both. The line of each text that holds "// <- planted" is
#   where the fault lies: @FIRST@ and @SECOND@ in EXPECTED stand for those lines.
#   With EXPECTED, the test passes only when the check refuses the copy saying EXPECTED; without
#   it, only when the check takes the copy.
# Usage: cmake -DTOOL=<check_internal_names> -DROOT=<core> -DTARGETS=<file> [-DFUZZ_TARGETS=<file>]
#              -DWORK=<folder> -DPLANTED=<fixture> -DFIRST=<source> -DSECOND=<source>
#              [-DEXPECTED=<text>] -P expect_name_fault.cmake
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/expect_refused.cmake")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${ROOT}/" DESTINATION "${WORK}/core")

file(READ "${PLANTED}" planted)
string(FIND "${planted}" "==== second source\n" split)
# (The texts are C++, full of ";": they are kept in variables of their own, never in a list.)
if(split EQUAL -1)
  set(first_text "${planted}")
  set(second_text "${planted}")
else()
  string(SUBSTRING "${planted}" 0 ${split} first_text)
  string(LENGTH "==== second source\n" marker_length)
  math(EXPR rest "${split} + ${marker_length}")
  string(SUBSTRING "${planted}" ${rest} -1 second_text)
endif()

# Appends `text` to `source` and sets `line_out` to the line of `text` marked "// <- planted"
# (0 when none is).
function(plant source text line_out)
  set(path "${WORK}/core/${source}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "core/ has no ${source} to plant in")
  endif()
  file(READ "${path}" before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks lines_before)
  string(FIND "${text}" "// <- planted" marked)
  set(line 0)
  if(NOT marked EQUAL -1)
    string(SUBSTRING "${text}" 0 ${marked} up_to_mark)
    string(REGEX MATCHALL "\n" breaks "${up_to_mark}")
    list(LENGTH breaks lines_above)
    math(EXPR line "${lines_before} + ${lines_above} + 1")
  endif()
  file(APPEND "${path}" "${text}")
  set(${line_out} ${line} PARENT_SCOPE)
endfunction()

plant("${FIRST}" "${first_text}" first_line)
plant("${SECOND}" "${second_text}" second_line)

set(lists "${TARGETS}")
if(FUZZ_TARGETS)
  list(APPEND lists "${FUZZ_TARGETS}")
endif()
get_filename_component(fixture "${PLANTED}" NAME)
if(DEFINED EXPECTED AND NOT EXPECTED STREQUAL "")
  string(REPLACE "@FIRST@" "${first_line}" EXPECTED "${EXPECTED}")
  string(REPLACE "@SECOND@" "${second_line}" EXPECTED "${EXPECTED}")
  expect_refused("the check of names" "${fixture} planted in ${FIRST} and ${SECOND}" "${TOOL}"
                 "${WORK}/core" ${lists})
else()
  execute_process(COMMAND "${TOOL}" "${WORK}/core" ${lists} RESULT_VARIABLE code
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the check of names refused ${fixture} planted in ${FIRST} and "
                        "${SECOND}:\n${err}")
  endif()
endif()
