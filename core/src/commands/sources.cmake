target_sources(vellumark_core PRIVATE
  src/commands/app_info_command.cpp
  src/commands/bankpack_commands.cpp
  src/commands/client_folder_commands.cpp
  src/commands/command_table.cpp
  src/commands/dropped_files_command.cpp
  src/commands/export_folder_commands.cpp
  src/commands/form_commands.cpp
  src/commands/import_commands.cpp
  src/commands/opening_commands.cpp
  src/commands/picker_commands.cpp
  src/commands/printer_commands.cpp
  src/commands/storage_commands.cpp
  src/commands/update_commands.cpp
)

# Commands for the window tests only: a release build compiles none of them.
if(VELLUMARK_AUTOMATION)
  target_sources(vellumark_core PRIVATE src/commands/automation_commands.cpp)
endif()
