# Recognition fixtures drawn with cairo, and pictures of any size written row by row, for the test
# binary, the benchmarks and (through render_scan) the window tests.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(ZLIB_FOR_FIXTURES REQUIRED IMPORTED_TARGET zlib)
add_library(scan_fixtures STATIC ocr/scan_fixtures.cpp ocr/picture_fixtures.cpp
            ocr/borrower_corpus.cpp)
target_include_directories(scan_fixtures PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(scan_fixtures PUBLIC PkgConfig::CAIRO PkgConfig::PICTURES
                      PkgConfig::ZLIB_FOR_FIXTURES)
add_executable(render_scan ocr/render_scan.cpp)
target_link_libraries(render_scan PRIVATE scan_fixtures)
target_compile_definitions(render_scan PRIVATE
  VELLUMARK_RECOGNITION_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/ocr/corpus")

target_link_libraries(core_tests PRIVATE scan_fixtures)
target_sources(core_tests PRIVATE
  ocr/borrower_values_test.cpp
  ocr/document_layout_test.cpp
  ocr/machine_zone_test.cpp
  ocr/ocr_fields_test.cpp
  ocr/ocr_file_test.cpp
  ocr/ocr_runners_test.cpp
  ocr/ocr_tools_test.cpp
  ocr/picture_size_test.cpp
  ocr/picture_scaling_test.cpp
  ocr/recognition_corpus_test.cpp
)
# The passport cases the page's tests read too, and the corpora of recognised texts.
target_compile_definitions(core_tests PRIVATE
  VELLUMARK_RECOGNITION_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/ocr/corpus"
  VELLUMARK_PASSPORT_CASES="${CMAKE_CURRENT_SOURCE_DIR}/ocr/passport_numbers.json")
