target_sources(core_tests PRIVATE
  dispatch/bridge_message_test.cpp
  dispatch/command_test.cpp
  dispatch/dispatcher_test.cpp
  dispatch/dropped_files_test.cpp
  dispatch/file_tokens_test.cpp
)
