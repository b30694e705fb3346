# Checks the lists kept by hand that say what the build compiles and what the tests run, so that a
# file left out of them is noticed instead of silently never built or run:
#   - every C++ source under ROOT (core/), the fuzz targets' aside, is compiled by a target of the
#     configured build, and every CMakeLists.txt, fuzz/'s aside, is read by it: INPUTS holds what
#     the build read and compiled (build_inputs.cmake writes it at configure time), so a source its
#     folder's list does not name, or a list the build never reads (an area or a suite left out),
#     shows;
#   - every fuzz/<name>_fuzzer.cpp is a target of fuzz/targets.cmake, every target there has its
#     source and its seeds (fuzz/seeds/<name>/), and fuzz/CMakeLists.txt names fuzz's other sources;
#   - every window test file, tests/e2e/*.test.mjs, is run by an add_window_test call in a CMake
#     file under ROOT, and every file such a call names is there.
# The fuzz targets are built by a build of their own (make fuzz-build), hence their lists' checks
# by name.
# Usage: cmake -DROOT=<core> -DINPUTS=<file> -P check_lists.cmake
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/checks.cmake")

if(NOT EXISTS "${INPUTS}")
  message(FATAL_ERROR "${INPUTS} is missing: it is written when the build is configured")
endif()
set(faults "")

file(STRINGS "${INPUTS}" inputs)
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^fuzz/" AND NOT source IN_LIST inputs)
    list(APPEND faults
         "${source} is compiled by no target: name it in its folder's sources.cmake or CMakeLists.txt")
  endif()
endforeach()
file(GLOB_RECURSE lists LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/CMakeLists.txt")
list(SORT lists)
foreach(list_file IN LISTS lists)
  if(NOT list_file MATCHES "^fuzz/" AND NOT list_file IN_LIST inputs)
    list(APPEND faults "${list_file} is read by no add_subdirectory of the build")
  endif()
endforeach()

include("${ROOT}/fuzz/targets.cmake")
file(READ "${ROOT}/fuzz/CMakeLists.txt" fuzz_build)
file(GLOB fuzz_sources LIST_DIRECTORIES false RELATIVE "${ROOT}/fuzz" "${ROOT}/fuzz/*.cpp")
list(SORT fuzz_sources)
foreach(source IN LISTS fuzz_sources)
  if(source MATCHES "^(.+)_fuzzer\\.cpp$")
    if(NOT CMAKE_MATCH_1 IN_LIST VELLUMARK_FUZZ_TARGETS)
      list(APPEND faults "fuzz/${source} is no target of fuzz/targets.cmake")
    endif()
  else()
    string(FIND "${fuzz_build}" "${source}" named)
    if(named EQUAL -1)
      list(APPEND faults "fuzz/${source} is named by no list of fuzz/CMakeLists.txt")
    endif()
  endif()
endforeach()
foreach(target IN LISTS VELLUMARK_FUZZ_TARGETS)
  if(NOT EXISTS "${ROOT}/fuzz/${target}_fuzzer.cpp")
    list(APPEND faults "fuzz/targets.cmake names ${target}, which has no fuzz/${target}_fuzzer.cpp")
  endif()
  if(NOT IS_DIRECTORY "${ROOT}/fuzz/seeds/${target}")
    list(APPEND faults "the fuzz target ${target} has no seeds in fuzz/seeds/${target}/")
  endif()
endforeach()

# The scripts the add_window_test calls name: the call's second word, a file of tests/e2e/ given by
# its name or its path.
set(run_scripts "")
file(GLOB_RECURSE build_files LIST_DIRECTORIES false "${ROOT}/CMakeLists.txt" "${ROOT}/*.cmake")
foreach(build_file IN LISTS build_files)
  vellumark_read_captures("${build_file}" "add_window_test\\([ \t]*[^ \t)]+[ \t]+\"?([^ \t)\"]+)"
                          named)
  foreach(script IN LISTS named)
    get_filename_component(script "${script}" NAME)
    list(APPEND run_scripts "${script}")
    if(NOT EXISTS "${ROOT}/tests/e2e/${script}")
      list(APPEND faults "add_window_test runs ${script}, which is not in tests/e2e/")
    endif()
  endforeach()
endforeach()
file(GLOB window_tests LIST_DIRECTORIES false RELATIVE "${ROOT}/tests/e2e"
     "${ROOT}/tests/e2e/*.test.mjs")
list(SORT window_tests)
foreach(script IN LISTS window_tests)
  if(NOT script IN_LIST run_scripts)
    list(APPEND faults "tests/e2e/${script} is run by no add_window_test (tests/e2e/CMakeLists.txt)")
  endif()
endforeach()

vellumark_fail_on_faults(faults "files left out of the build's lists")
