target_sources(core_tests PRIVATE
  files/disk_space_test.cpp
  files/file_rename_test.cpp
  files/file_safety_test.cpp
  files/mapped_file_test.cpp
  files/regular_file_test.cpp
  files/scratch_folder_test.cpp
)
