target_sources(vellumark_core PRIVATE
  src/net/artifact.cpp
  src/net/http_client.cpp
  src/net/http_status.cpp
  src/net/log_address.cpp
)
