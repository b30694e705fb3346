target_sources(vellumark_core PRIVATE
  src/lib/app_folders.cpp
  src/lib/app_info_command.cpp
  src/lib/app_storage.cpp
  src/lib/asset_server.cpp
  src/lib/bankpack_commands.cpp
  src/lib/bridge_message.cpp
  src/lib/client_folder_commands.cpp
  src/lib/command.cpp
  src/lib/command_table.cpp
  src/lib/debug_server_env.cpp
  src/lib/dispatcher.cpp
  src/lib/dropped_files.cpp
  src/lib/dropped_files_command.cpp
  src/lib/embedded_assets.cpp
  src/lib/file_tokens.cpp
  src/lib/form_commands.cpp
  src/lib/import_commands.cpp
  src/lib/network_trust.cpp
  src/lib/opening_commands.cpp
  src/lib/page_downloads.cpp
  src/lib/picker_commands.cpp
  src/lib/plugin_access.cpp
  src/lib/printer_commands.cpp
  src/lib/single_instance.cpp
  src/lib/storage_commands.cpp
  src/lib/update_commands.cpp
  src/lib/window_events.cpp
)

# Commands for the window tests only: a release build compiles none of them.
if(VELLUMARK_AUTOMATION)
  target_sources(vellumark_core PRIVATE src/lib/automation_commands.cpp)
endif()
