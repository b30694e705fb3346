target_sources(core_tests PRIVATE
  lib/app_folders_test.cpp
  lib/app_storage_test.cpp
  lib/asset_server_test.cpp
  lib/bankpack_commands_test.cpp
  lib/bridge_message_test.cpp
  lib/client_folder_commands_test.cpp
  lib/command_test.cpp
  lib/debug_server_env_test.cpp
  lib/dispatcher_test.cpp
  lib/dropped_files_test.cpp
  lib/file_tokens_test.cpp
  lib/form_commands_test.cpp
  lib/import_commands_test.cpp
  lib/network_trust_test.cpp
  lib/opening_commands_test.cpp
  lib/page_downloads_test.cpp
  lib/picker_commands_test.cpp
  lib/printer_commands_test.cpp
  lib/single_instance_test.cpp
  lib/storage_commands_test.cpp
  lib/update_commands_test.cpp
)

if(VELLUMARK_AUTOMATION)
  target_sources(core_tests PRIVATE lib/automation_commands_test.cpp)
endif()
