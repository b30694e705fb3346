# Recognition fixtures drawn with cairo, for the test binary and (through render_scan) the window
# tests.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
add_library(scan_fixtures STATIC ocr/scan_fixtures.cpp)
target_include_directories(scan_fixtures PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(scan_fixtures PUBLIC PkgConfig::CAIRO)
add_executable(render_scan ocr/render_scan.cpp)
target_link_libraries(render_scan PRIVATE scan_fixtures)

target_link_libraries(core_tests PRIVATE scan_fixtures)
target_sources(core_tests PRIVATE
  ocr/ocr_fields_test.cpp
  ocr/ocr_file_test.cpp
  ocr/ocr_runners_test.cpp
  ocr/ocr_tools_test.cpp
)
