# Short runs of every fuzz target in the test build, so that a target that no longer builds or
# fails at once is noticed by `make test`. The targets come from the fuzzing build named by
# VELLUMARK_FUZZ_DIR (`make fuzz-build`); longer runs are `make fuzz`.
include("${CMAKE_CURRENT_LIST_DIR}/targets.cmake")
set(VELLUMARK_FUZZ_SMOKE_SECONDS 20 CACHE STRING "How long the tests run each fuzz target")

foreach(name IN LISTS VELLUMARK_FUZZ_TARGETS)
  add_test(NAME fuzz_smoke_${name}
           COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-fuzzers" "${VELLUMARK_FUZZ_DIR}"
                   ${VELLUMARK_FUZZ_SMOKE_SECONDS} ${name})
  set_tests_properties(fuzz_smoke_${name} PROPERTIES TIMEOUT 180 LABELS fuzz)
endforeach()
