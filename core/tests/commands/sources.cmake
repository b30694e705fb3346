target_sources(core_tests PRIVATE
  commands/bankpack_commands_test.cpp
  commands/client_folder_commands_test.cpp
  commands/export_folder_commands_test.cpp
  commands/form_commands_test.cpp
  commands/import_commands_test.cpp
  commands/opening_commands_test.cpp
  commands/picker_commands_test.cpp
  commands/printer_commands_test.cpp
  commands/refusal_log_test.cpp
  commands/private_files_test.cpp
  commands/storage_commands_test.cpp
  commands/update_commands_test.cpp
)

if(VELLUMARK_AUTOMATION)
  target_sources(core_tests PRIVATE commands/automation_commands_test.cpp)
endif()

# Runs a command where a folder cannot be written, in a process of its own: the tests of that run
# it as another user or under a read-only mount.
add_executable(command_probe commands/command_probe.cpp)
target_link_libraries(command_probe PRIVATE vellumark_core)
target_include_directories(command_probe PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
add_dependencies(core_tests command_probe)
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_COMMAND_PROBE="$<TARGET_FILE:command_probe>")
