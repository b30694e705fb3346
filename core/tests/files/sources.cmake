target_sources(core_tests PRIVATE
  files/file_rename_test.cpp
  files/mapped_file_test.cpp
)
