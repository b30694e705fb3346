target_sources(core_tests PRIVATE
  desktop/cups_printers_test.cpp
  desktop/opening_test.cpp
)
# The private CUPS server of the printer tests.
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_CUPS_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/cups/cups-test-server")
