target_sources(vellumark_core PRIVATE
  src/app/app_folders.cpp
  src/app/folder_grants.cpp
  src/app/folder_privacy.cpp
  src/app/log_folders.cpp
  src/app/server_origin.cpp
  src/app/app_storage.cpp
  src/app/single_instance.cpp
)
