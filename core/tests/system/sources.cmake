target_sources(core_tests PRIVATE
  system/client_folders_test.cpp
  system/opening_test.cpp
)
