target_sources(vellumark_core PRIVATE
  src/files/disk_space.cpp
  src/files/file_descriptor.cpp
  src/files/file_ops.cpp
  src/files/file_rename.cpp
  src/files/file_safety.cpp
  src/files/folder_descriptor.cpp
  src/files/folder_entries.cpp
  src/files/mapped_file.cpp
  src/files/regular_file.cpp
  src/files/scratch_folder.cpp
  src/files/stale_files.cpp
)
