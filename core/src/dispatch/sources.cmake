target_sources(vellumark_core PRIVATE
  src/dispatch/bridge_message.cpp
  src/dispatch/command.cpp
  src/dispatch/dispatcher.cpp
  src/dispatch/dropped_files.cpp
  src/dispatch/file_tokens.cpp
  src/dispatch/plugin_access.cpp
  src/dispatch/window_events.cpp
)
