target_sources(vellumark_core PRIVATE
  src/updater/artifact.cpp
  src/updater/http_client.cpp
  src/updater/http_status.cpp
  src/updater/version.cpp
)
