target_sources(core_tests PRIVATE
  storage/backup_test.cpp
  storage/clients_test.cpp
  storage/connection_test.cpp
  storage/database_checks_test.cpp
  storage/database_layout_test.cpp
  storage/database_test.cpp
  storage/restore_test.cpp
  storage/settings_test.cpp
  storage/stale_temporaries_test.cpp
)
# Restores a copy from a place the process cannot write, in a process of its own: the test of
# that runs it as another user or under a read-only mount.
add_executable(restore_probe storage/restore_probe.cpp)
target_link_libraries(restore_probe PRIVATE vellumark_core)
target_include_directories(restore_probe PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(core_tests restore_probe)
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_RESTORE_PROBE="$<TARGET_FILE:restore_probe>")
