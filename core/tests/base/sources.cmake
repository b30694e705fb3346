target_sources(core_tests PRIVATE
  base/clock_test.cpp
  base/failure_test.cpp
  base/hex_test.cpp
  base/log_names_test.cpp
  base/longest_matches_test.cpp
  base/os_error_test.cpp
  base/process_test.cpp
  base/text_test.cpp
  base/utf8_test.cpp
  base/version_test.cpp
)

# A program of ours that takes as much memory as it is told: the fake of a recognition program
# that runs past its memory limit.
add_executable(fake_memory_hog base/fake_memory_hog.cpp)
add_dependencies(core_tests fake_memory_hog)
target_compile_definitions(core_tests PRIVATE
                           VELLUMARK_FAKE_MEMORY_HOG="$<TARGET_FILE:fake_memory_hog>")

# A probe of whether a started program ends with the process that started it, killed included.
add_executable(process_end_probe base/process_end_probe.cpp)
target_link_libraries(process_end_probe PRIVATE vellumark_core)
add_dependencies(core_tests process_end_probe)
target_compile_definitions(core_tests PRIVATE
                           VELLUMARK_PROCESS_END_PROBE="$<TARGET_FILE:process_end_probe>")

# The version comparisons the page's tests read too.
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_VERSION_CASES="${CMAKE_CURRENT_SOURCE_DIR}/base/version_cases.json")
