target_sources(core_tests PRIVATE
  net/artifact_test.cpp
  net/http_client_test.cpp
  net/log_address_test.cpp
  net/tls_test_server.cpp
)
# The loopback TLS server of the network tests.
target_link_libraries(core_tests PRIVATE OpenSSL::SSL)
