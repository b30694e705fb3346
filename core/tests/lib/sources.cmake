target_sources(core_tests PRIVATE
  lib/app_folders_test.cpp
  lib/asset_server_test.cpp
  lib/dispatcher_test.cpp
  lib/inspector_env_test.cpp
)
