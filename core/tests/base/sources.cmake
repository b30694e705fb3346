target_sources(core_tests PRIVATE
  base/clock_test.cpp
  base/hex_test.cpp
  base/os_error_test.cpp
  base/process_test.cpp
  base/text_test.cpp
  base/utf8_test.cpp
  base/version_test.cpp
)
