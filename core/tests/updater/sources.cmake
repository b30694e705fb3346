target_sources(core_tests PRIVATE
  updater/artifact_test.cpp
  updater/http_client_test.cpp
  updater/tls_test_server.cpp
  updater/version_test.cpp
)
target_link_libraries(core_tests PRIVATE OpenSSL::SSL)
