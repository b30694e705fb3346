target_sources(vellumark_core PRIVATE
  src/lib/app_folders.cpp
  src/lib/app_info_command.cpp
  src/lib/asset_server.cpp
  src/lib/clock.cpp
  src/lib/command.cpp
  src/lib/command_table.cpp
  src/lib/dispatcher.cpp
  src/lib/embedded_assets.cpp
  src/lib/inspector_env.cpp
  src/lib/plugin_access.cpp
  src/lib/records.cpp
  src/lib/window_events.cpp
  src/lib/work_queue.cpp
)
