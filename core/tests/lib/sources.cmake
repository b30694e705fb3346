target_sources(core_tests PRIVATE
  lib/dispatcher_test.cpp
)
