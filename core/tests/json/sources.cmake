target_sources(core_tests PRIVATE
  json/records_json_test.cpp
  json/record_text_test.cpp
)
