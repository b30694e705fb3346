target_sources(core_tests PRIVATE
  updater/artifact_test.cpp
  updater/http_client_test.cpp
  updater/tls_test_server.cpp
  updater/update_launcher_test.cpp
  updater/version_test.cpp
)
target_link_libraries(core_tests PRIVATE OpenSSL::SSL)
# The launcher program is run for real.
add_dependencies(core_tests vellumark-update-launcher)
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_TEST_LAUNCHER="$<TARGET_FILE:vellumark-update-launcher>")
