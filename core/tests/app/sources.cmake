target_sources(core_tests PRIVATE
  app/app_folders_test.cpp
  app/app_storage_test.cpp
  app/folder_privacy_test.cpp
  app/server_origin_test.cpp
  app/single_instance_test.cpp
)
