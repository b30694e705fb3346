target_sources(vellumark_core PRIVATE
  src/lib/app_folders.cpp
  src/lib/app_info_command.cpp
  src/lib/app_storage.cpp
  src/lib/asset_server.cpp
  src/lib/client_folder_commands.cpp
  src/lib/command_table.cpp
  src/lib/debug_server_env.cpp
  src/lib/dispatcher.cpp
  src/lib/dropped_files.cpp
  src/lib/dropped_files_command.cpp
  src/lib/embedded_assets.cpp
  src/lib/file_tokens.cpp
  src/lib/picker_commands.cpp
  src/lib/plugin_access.cpp
  src/lib/storage_commands.cpp
  src/lib/window_events.cpp
)
