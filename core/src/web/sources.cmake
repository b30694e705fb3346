target_sources(vellumark_core PRIVATE
  src/web/asset_server.cpp
  src/web/debug_server_env.cpp
  src/web/document_files.cpp
  src/web/download_target.cpp
  src/web/embedded_assets.cpp
  src/web/network_trust.cpp
)
