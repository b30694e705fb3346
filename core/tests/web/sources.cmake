target_sources(core_tests PRIVATE
  web/asset_server_test.cpp
  web/debug_server_env_test.cpp
  web/document_files_test.cpp
  web/download_target_test.cpp
  web/network_trust_test.cpp
)
