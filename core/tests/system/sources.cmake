target_sources(core_tests PRIVATE
  system/client_folders_test.cpp
  system/cups_printers_test.cpp
  system/process_test.cpp
  system/opening_test.cpp
)
# The private CUPS server of the printer tests.
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_CUPS_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/cups/cups-test-server")
