target_sources(core_tests PRIVATE
  updater/update_launcher_test.cpp
)
# The launcher program is run for real.
add_dependencies(core_tests vellumark-update-launcher)
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_TEST_LAUNCHER="$<TARGET_FILE:vellumark-update-launcher>")
