target_sources(vellumark_core PRIVATE
  src/base/base64.cpp
  src/base/clock.cpp
  src/base/file_descriptor.cpp
  src/base/folder_entries.cpp
  src/base/free_memory.cpp
  src/base/file_rename.cpp
  src/base/hex.cpp
  src/base/os_error.cpp
  src/base/text.cpp
  src/base/utf8.cpp
  src/base/work_queue.cpp
)
