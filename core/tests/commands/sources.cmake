target_sources(core_tests PRIVATE
  commands/bankpack_commands_test.cpp
  commands/client_folder_commands_test.cpp
  commands/export_folder_commands_test.cpp
  commands/form_commands_test.cpp
  commands/import_commands_test.cpp
  commands/opening_commands_test.cpp
  commands/picker_commands_test.cpp
  commands/printer_commands_test.cpp
  commands/private_files_test.cpp
  commands/storage_commands_test.cpp
  commands/update_commands_test.cpp
)

if(VELLUMARK_AUTOMATION)
  target_sources(core_tests PRIVATE commands/automation_commands_test.cpp)
endif()
