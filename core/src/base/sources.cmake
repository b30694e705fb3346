target_sources(vellumark_core PRIVATE
  src/base/base64.cpp
  src/base/clock.cpp
  src/base/failure.cpp
  src/base/free_memory.cpp
  src/base/hex.cpp
  src/base/log_line.cpp
  src/base/log_names.cpp
  src/base/os_error.cpp
  src/base/process.cpp
  src/base/random_text.cpp
  src/base/sha256.cpp
  src/base/text.cpp
  src/base/utf8.cpp
  src/base/version.cpp
  src/base/web_address.cpp
  src/base/work_queue.cpp
)
