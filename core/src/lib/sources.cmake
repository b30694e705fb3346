target_sources(vellumark_core PRIVATE
  src/lib/app_info_command.cpp
  src/lib/base64.cpp
  src/lib/client_folder_commands.cpp
  src/lib/clock.cpp
  src/lib/command.cpp
  src/lib/command_table.cpp
  src/lib/dispatcher.cpp
  src/lib/dropped_files.cpp
  src/lib/dropped_files_command.cpp
  src/lib/file_tokens.cpp
  src/lib/hex.cpp
  src/lib/picker_commands.cpp
  src/lib/plugin_access.cpp
  src/lib/records.cpp
  src/lib/work_queue.cpp
)
